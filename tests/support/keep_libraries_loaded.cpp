// Linked into every program of a sanitizer build (see CMakeLists.txt): shared
// libraries are never unloaded. The GL driver keeps what it allocates in its
// own globals, and SDL unloads the driver when its window closes; once
// unloaded, LeakSanitizer no longer sees those globals and reports what they
// held as leaks from an unknown module, which no suppression can name. Kept
// loaded, the driver's memory stays reachable and our own leaks stand out.
extern "C" int dlclose(void*) { return 0; }
