/*
 * Draws one RenderFrame with OpenGL and can read the picture back. Render first brings the cached
 * terrain, trail mask and baked ground fields up to date, sorts the frame's objects into batches,
 * then draws shadows, first-person guns, models, terrain, grass, sky, water, rain and UI. Impl
 * keeps the GL objects and caches between frames. The passes share GL state such as depth range,
 * depth mask, culling and texture units, so moving one means checking what its neighbours set and
 * restore. The GL context must be current for construction, drawing and destruction.
 */
#include "platform/services/render/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <vector>

#include "platform/services/render/draw_list.h"
#include "platform/services/render/gl.h"
#include "platform/services/render/gl_program.h"
#include "platform/services/render/ground_marks.h"
#include "platform/services/render/mesh_atlas.h"
#include "platform/services/render/model_catalog.h"
#include "platform/services/render/png_writer.h"
#include "platform/services/render/shaders.h"
#include "platform/services/render/terrain_mesh.h"
#include "platform/services/render/ui_layer.h"
#include "platform/services/render/undergrowth.h"
#include "platform/services/render/window.h"

namespace eng {

namespace {

// LitProgram::Build fills this struct by position, so a new member has to go at the same place in
// both lists; a mismatch compiles and silently sends values to the wrong uniform.
struct LitUniforms {
    GLint viewProj, lightViewProj, sunDir, sunColor, skyAmbient, groundAmbient, cameraPos, fogColor, fog, waterLevel,
        time, wetness, useShadow, shadowMap, ground, flashPos, flash, heights, fields, hasTrails, hasTerrain,
        terrainOrigin, terrainSize, skyTop, skyHorizon;
};

// The lit shader built once per kind of surface (props and creatures, the
// ground, the ground wet, water): a software rasteriser runs both sides of a
// branch for every pixel, so each surface gets only its own code.
struct LitProgram {
    GlProgram program;
    LitUniforms u{};

    bool Build(const char* defines, std::string& error) {
        // The defines go after the #version line, which must come first.
        std::string fragment = shaders::kLitFragment;
        fragment.insert(fragment.find('\n') + 1, defines);
        if (!program.Build(shaders::kLitVertex, fragment.c_str(), error)) return false;
        const GLuint id = program.Id();
        auto loc = [id](const char* name) { return glGetUniformLocation(id, name); };
        // A uniform that a variant does not use has location -1, and GL ignores writes to -1. That
        // lets useLit in Render set the same full list on each variant.
        u = {loc("uViewProj"),      loc("uLightViewProj"), loc("uSunDir"),      loc("uSunColor"),  loc("uSkyAmbient"),
             loc("uGroundAmbient"), loc("uCameraPos"),     loc("uFogColor"),    loc("uFog"),       loc("uWaterLevel"),
             loc("uTime"),          loc("uWetness"),       loc("uUseShadow"),   loc("uShadowMap"), loc("uGround"),
             loc("uFlashPos"),      loc("uFlash"),         loc("uHeights"),     loc("uFields"),    loc("uHasTrails"),
             loc("uHasTerrain"),    loc("uTerrainOrigin"), loc("uTerrainSize"), loc("uSkyTop"),    loc("uSkyHorizon")};
        return true;
    }
};

// Filled by position in the Renderer constructor; keep the order of both lists the same.
struct GrassUniforms {
    GLint viewProj = -1, eye = -1, cells = -1, cellSize = -1, heights = -1, terrainOrigin = -1, terrainSize = -1,
          waterLevel = -1, grassLow = -1, grassHigh = -1, windLean = -1, time = -1, light = -1, fogColor = -1, fog = -1,
          fields = -1, tufts = -1;
};

struct RainUniforms {
    GLint viewProj = -1, eye = -1, time = -1, speed = -1, length = -1, slant = -1, radius = -1, height = -1, color = -1;
};

// The box rain falls through round the eye: drops beyond it are lost in the
// storm's fog anyway.
constexpr float kRainRadius = 22;
constexpr float kRainHeight = 18;
// A drop is a line of two vertices, so this caps the rain draw at 40000 vertices whatever the
// frame asks for.
constexpr int kMaxRainDrops = 20000;
// How much more a drop drifts than a sway-1 model leans, per unit.
constexpr float kRainSlantPerLean = 3.0f;
// What a full lightning flash adds to the sky and to the light.
constexpr Color kFlashSky{0.36f, 0.4f, 0.5f, 0};
// A flash of 1 multiplies the ambient light by 1.9, a flash of 0.5 by 1.45.
constexpr float kFlashLight = 0.9f;
// The share of the depth range the first-person guns are drawn in, in front
// of everything else.
constexpr double kViewModelDepth = 0.002;

// Terrain blocks whose nearest cell would cover fewer pixels than this a
// side are drawn from their coarser copies (TerrainBlock): 2.5 m cells past
// about 100 m at 720 pixels high, where the fog has begun to pale them.
constexpr float kTerrainCoarserBelowPixels = 16;
// Texels per side of the trail mask over the terrain (0.8 m on a 400 m island).
constexpr int kTrailMaskSize = 512;
// Texels per side of the ground's baked fields (0.4 m on a 400 m island:
// their finest noise, the grain's broad half, has a 1.8 m period).
constexpr int kGroundFieldsSize = 1024;

// Makes a texture of `format` and a framebuffer drawing into it; with
// `mipmaps`, Bake makes them and distant reads take them.
void MakeBakeTarget(GLenum format, int size, GLenum wrap, bool mipmaps, GLuint& texture, GLuint& fbo) {
    // Just level 0 gets storage here. With a mipmap filter the texture is incomplete, and cannot
    // be sampled properly, until Bake has generated the other levels. The new framebuffer is left
    // bound.
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), size, size, 0, format == GL_R8 ? GL_RED : GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Draws the program in use over the whole of a bake target, then its
// mipmaps if it has them. Leaves the default framebuffer bound.
void Bake(GLuint texture, GLuint fbo, int size, bool mipmaps, GLuint emptyVao) {
    // The caller must already have put the program in use and set its uniforms and textures. Depth
    // test, blending, scissor, culling and viewport are left changed, so baking belongs before
    // Render sets up its own state.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glViewport(0, 0, size, size);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindVertexArray(emptyVao);
    // The empty vertex array feeds no attributes, so the vertex shader has just the vertex index
    // to work from. A vertex array must still be bound, since a core profile refuses to draw
    // without one.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!mipmaps) return;
    // This binds on whichever texture unit is active and then clears it, so the caller selects a
    // unit whose binding it can lose.
    glBindTexture(GL_TEXTURE_2D, texture);
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}
// Alpha is left alone, so dimming a colour does not change its opacity.
Color Scaled(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

// With RendererConfig::timePasses, charges the time since the last mark to a
// pass, after the driver has finished everything queued so far.
class PassClock {
public:
    // Waiting here keeps work queued before the frame from being charged to the first pass.
    PassClock(bool on, RenderStats& stats) : on_(on), stats_(stats) {
        if (on_) glFinish();
        last_ = std::chrono::steady_clock::now();
        lastCpu_ = Cpu();
    }
    // Milliseconds of CPU the whole process has used, every thread (the
    // driver's rasteriser threads too).
    static double Cpu() {
        timespec ts{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
        // 2 s and 500000000 ns give 2500 ms. The sum runs over all threads, so four busy for 5 ms
        // add 20 ms, and a pass may show more CPU time than wall time.
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
    }
    void Mark(RenderPass pass) {
        if (!on_) return;
        glFinish();
        const auto now = std::chrono::steady_clock::now();
        const double cpu = Cpu();
        // Time since the previous mark goes to the pass named now, so setup between two passes
        // counts towards the later one. Adding, not assigning, lets a pass be marked more than
        // once per frame.
        stats_.passMs[static_cast<size_t>(pass)] += std::chrono::duration<float, std::milli>(now - last_).count();
        stats_.passCpuMs[static_cast<size_t>(pass)] += static_cast<float>(cpu - lastCpu_);
        last_ = now;
        lastCpu_ = cpu;
    }

private:
    bool on_;
    RenderStats& stats_;
    std::chrono::steady_clock::time_point last_;
    double lastCpu_ = 0;
};

}  // namespace

// There is no default case, so a compiler can warn when a new pass lacks a name. Count and values
// outside the enum fall through to "?".
const char* RenderPassName(RenderPass pass) {
    switch (pass) {
        case RenderPass::Prepare: return "prepare";
        case RenderPass::Shadow: return "shadow";
        case RenderPass::Terrain: return "terrain";
        case RenderPass::Models: return "models";
        case RenderPass::Undergrowth: return "undergrowth";
        case RenderPass::Sky: return "sky";
        case RenderPass::Water: return "water";
        case RenderPass::Rain: return "rain";
        case RenderPass::ViewModels: return "view models";
        case RenderPass::Ui: return "ui";
        case RenderPass::Count: break;
    }
    return "?";
}

// Everything the renderer keeps between frames. A GL handle of 0 means the object has not been
// made, which is what the lazy creation below and the destructor test for.
struct Renderer::Impl {
    LitProgram litModel, litTerrain, litTerrainWet, litWater;
    GlProgram depth, sky, rain, grass;
    GrassUniforms grassU;
    RainUniforms rainU;
    GLint skyInvViewProj = -1, skyTop = -1, skyHorizon = -1, skyFog = -1, skySun = -1, skySunColor = -1, skyTime = -1,
          skyClouds = -1, skyCloudColor = -1;
    GLint depthLightViewProj = -1;
    MeshAtlas atlas;
    ModelCatalog catalog;
    DrawList drawList;
    GLuint emptyVao = 0;

    // Terrain: rebuilt only when the source changes.
    GLuint terrainVao = 0, terrainVbo = 0, terrainIbo = 0;
    GLsizei terrainIndexCount = 0;
    // Its blocks, and the runs of them a pass draws (sized once per terrain).
    std::vector<TerrainBlock> terrainBlocks;
    std::vector<GLsizei> runCounts;
    std::vector<const void*> runStarts;
    // Kept just to compare with the next frame's pointer; the heights are not read through it
    // later, so the caller's array need not outlive the update.
    const float* terrainHeights = nullptr;
    uint64_t terrainVersion = std::numeric_limits<uint64_t>::max();
    int terrainResolution = 0;
    float terrainCell = 0;  // metres between the mesh's vertices
    // The heights again as a float texture, for the undergrowth to stand on.
    GLuint heightTexture = 0;
    Vec3 terrainOrigin;
    float terrainSizeX = 0, terrainSizeZ = 0;
    // The trails painted into a mask over the terrain; painted again only
    // when they or the terrain change.
    GLuint trailTexture = 0;
    // A copy of the list last painted, since a frame hands over a span and not storage that Impl
    // owns. UpdateTrails compares the next list with it.
    std::vector<RenderTrail> trails;
    std::vector<uint8_t> trailMask;
    uint64_t trailTerrainVersion = std::numeric_limits<uint64_t>::max();
    bool hasTrails = false;
    // The ground's slow fields (kGroundFieldsFragment), baked again when the
    // terrain or the trails change.
    GlProgram fieldsBake;
    GLint fieldsHeights = -1, fieldsTrails = -1, fieldsHasTrails = -1, fieldsOrigin = -1, fieldsSize = -1;
    GLuint fieldsTexture = 0, fieldsFbo = 0;
    // UpdateTerrain and UpdateTrails set this and BakeFields clears it. Render looks at it after
    // both updates, so a change to both costs one bake.
    bool fieldsStale = true;

    // The undergrowth's tufts drawn this frame (GatherTufts), read by the
    // grass shader from a buffer texture sized for the largest grid.
    std::vector<TuftCell> tufts;
    GLuint tuftBuffer = 0, tuftTexture = 0;

    int shadowSize = 0;
    GLuint shadowFbo = 0, shadowTexture = 0;
    float time = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

    // The reduced-size target of a render scale below 1; made on first use
    // and again only when the size changes.
    GLuint scaledFbo = 0, scaledRb[2] = {0, 0};
    int scaledW = 0, scaledH = 0;

    // Leaves the target bound on success. If the driver rejects it, everything is dropped and
    // false is returned; the caller then draws at full size into the window, and the next frame
    // that wants a scaled view tries again.
    bool UseScaledTarget(int w, int h) {
        if (scaledFbo == 0 || w != scaledW || h != scaledH) {
            // The old storage goes first, so a resize does not hold two targets or leak the
            // earlier one.
            DropScaledTarget();
            glGenFramebuffers(1, &scaledFbo);
            glGenRenderbuffers(2, scaledRb);
            glBindRenderbuffer(GL_RENDERBUFFER, scaledRb[0]);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, scaledRb[1]);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, scaledFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scaledRb[0]);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, scaledRb[1]);
            scaledW = w;
            scaledH = h;
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                DropScaledTarget();
                return false;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, scaledFbo);
        return true;
    }
    // Resetting the handles and sizes to 0 makes a second call harmless and forces UseScaledTarget
    // to build afresh.
    void DropScaledTarget() {
        if (scaledFbo != 0) glDeleteFramebuffers(1, &scaledFbo);
        if (scaledRb[0] != 0) glDeleteRenderbuffers(2, scaledRb);
        scaledFbo = 0;
        scaledRb[0] = scaledRb[1] = 0;
        scaledW = scaledH = 0;
    }

    ~Impl() {
        DropScaledTarget();
        if (emptyVao != 0) glDeleteVertexArrays(1, &emptyVao);
        if (terrainVao != 0) glDeleteVertexArrays(1, &terrainVao);
        const GLuint buffers[2] = {terrainVbo, terrainIbo};
        // GL ignores a 0 in the list, so these need no test even if no terrain was ever loaded.
        glDeleteBuffers(2, buffers);
        if (shadowFbo != 0) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTexture != 0) glDeleteTextures(1, &shadowTexture);
        if (heightTexture != 0) glDeleteTextures(1, &heightTexture);
        if (trailTexture != 0) glDeleteTextures(1, &trailTexture);
        if (fieldsTexture != 0) glDeleteTextures(1, &fieldsTexture);
        if (fieldsFbo != 0) glDeleteFramebuffers(1, &fieldsFbo);
        if (tuftTexture != 0) glDeleteTextures(1, &tuftTexture);
        if (tuftBuffer != 0) glDeleteBuffers(1, &tuftBuffer);

    }

    // Draws the fields over the terrain into their texture, with mipmaps for
    // the distance.
    void BakeFields() {
        // Cleared even when there is nothing to bake: a terrain that arrives later sets it again
        // in UpdateTerrain.
        fieldsStale = false;
        if (terrainIndexCount == 0) return;
        if (fieldsTexture == 0) MakeBakeTarget(GL_RGBA8, kGroundFieldsSize, GL_CLAMP_TO_EDGE, true, fieldsTexture, fieldsFbo);
        fieldsBake.Use();
        // The numbers are texture units and must match the glActiveTexture calls below: heights on
        // 1, trails on 2.
        SetUniform(fieldsHeights, 1);
        SetUniform(fieldsTrails, 2);
        SetUniform(fieldsHasTrails, hasTrails ? 1 : 0);
        SetUniform(fieldsOrigin, terrainOrigin);
        glUniform2f(fieldsSize, terrainSizeX, terrainSizeZ);
        glActiveTexture(GL_TEXTURE2);
        // Besides supplying the mask, this takes the fields texture off unit 2, where Render left
        // it last frame. Drawing into a texture that is also bound for reading could form a
        // feedback loop.
        glBindTexture(GL_TEXTURE_2D, hasTrails ? trailTexture : 0);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, heightTexture);
        glActiveTexture(GL_TEXTURE0);
        Bake(fieldsTexture, fieldsFbo, kGroundFieldsSize, true, emptyVao);
    }

    void UpdateTrails(std::span<const RenderTrail> wanted) {
        // Without terrain or trails the mask texture is kept but ignored. The fields are marked
        // stale just once, when trails disappear, not on each frame without them.
        if (terrainIndexCount == 0 || wanted.empty()) {
            if (hasTrails) fieldsStale = true;
            hasTrails = false;
            trails.clear();
            return;
        }
        // The lists are compared item by item in order, so the same trails in another order are
        // painted again. A new terrain version also forces a repaint, since the mask is laid out
        // over the terrain's extent.
        bool same = hasTrails && trailTerrainVersion == terrainVersion && wanted.size() == trails.size();
        for (size_t i = 0; same && i < wanted.size(); ++i)
            same = wanted[i].from.x == trails[i].from.x && wanted[i].from.y == trails[i].from.y &&
                   wanted[i].to.x == trails[i].to.x && wanted[i].to.y == trails[i].to.y &&
                   wanted[i].width == trails[i].width;
        if (same) return;
        trails.assign(wanted.begin(), wanted.end());
        trailTerrainVersion = terrainVersion;
        hasTrails = true;
        fieldsStale = true;
        PaintTrails(trails, terrainOrigin, terrainSizeX, terrainSizeZ, kTrailMaskSize, trailMask);
        if (trailTexture == 0) glGenTextures(1, &trailTexture);
        glBindTexture(GL_TEXTURE_2D, trailTexture);
        // The mask has one byte per texel, so rows are read as tightly packed whatever the mask
        // size; the default of 4 is put back for later uploads.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, kTrailMaskSize, kTrailMaskSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                     trailMask.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // A size of 0 or less turns shadow mapping off and counts as success, with no texture or
    // framebuffer made.
    bool CreateShadowMap(int size) {
        shadowSize = size;
        if (size <= 0) return true;
        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
        // Lookups outside the map read depth 1, the farthest, so the comparison below passes there
        // and ground beyond the shadow area counts as lit.
        const float border[4] = {1, 1, 1, 1};
        glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
        // Reads return the result of comparing depths instead of the depth itself. Together with
        // linear filtering this blends the results of neighbouring texels and softens shadow
        // edges.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        // The framebuffer has no colour attachment, so colour drawing and reading are switched
        // off; older GL versions would otherwise call it incomplete.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return ok;
    }

    void UpdateTerrain(const RenderTerrain* terrain) {
        // Fewer than 2 samples a side make no cell. Forgetting the pointer means the same terrain
        // is rebuilt if it comes back later, even with its version unchanged.
        if (terrain == nullptr || terrain->heights == nullptr || terrain->resolution < 2) {
            terrainIndexCount = 0;
            terrainHeights = nullptr;
            return;
        }
        // Only the pointer, version and resolution are compared, so a change of size or origin
        // alone needs a new version to take effect.
        if (terrain->heights == terrainHeights && terrain->version == terrainVersion &&
            terrain->resolution == terrainResolution)
            return;
        terrainHeights = terrain->heights;
        terrainVersion = terrain->version;
        terrainResolution = terrain->resolution;
        terrainOrigin = terrain->origin;
        terrainSizeX = terrain->sizeX;
        terrainSizeZ = terrain->sizeZ;
        {
            const int cells = terrain->resolution - 1;
            // Division rounded up: with a limit of 100, 250 cells give (250 + 99) / 100 = 3, so a
            // mesh cell spans three samples and the mesh stays within the limit. DrawTerrain uses
            // the resulting cell size to choose between fine and coarse copies.
            const int step = (cells + kTerrainMaxCells - 1) / kTerrainMaxCells;
            terrainCell = std::max(terrainSizeX, terrainSizeZ) / static_cast<float>(cells) * static_cast<float>(step);
        }
        fieldsStale = true;
        if (heightTexture == 0) glGenTextures(1, &heightTexture);
        glBindTexture(GL_TEXTURE_2D, heightTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, terrain->resolution, terrain->resolution, 0, GL_RED, GL_FLOAT,
                     terrain->heights);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, 0);
        const MeshData mesh = BuildTerrainMesh(*terrain, &terrainBlocks);
        // One slot per block covers the worst case, in which no two visible blocks can be merged.
        // DrawTerrain writes by index and does not grow these arrays.
        runCounts.assign(terrainBlocks.size(), 0);
        runStarts.assign(terrainBlocks.size(), nullptr);
        if (terrainVao == 0) {
            glGenVertexArrays(1, &terrainVao);
            glGenBuffers(1, &terrainVbo);
            glGenBuffers(1, &terrainIbo);
        }
        glBindVertexArray(terrainVao);
        glBindBuffer(GL_ARRAY_BUFFER, terrainVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(MeshVertex)),
                     mesh.vertices.data(), GL_STATIC_DRAW);
        // Vertex attributes remember the buffer bound at this moment, so the vertex array and
        // terrainVbo must both be bound before the layout is set.
        MeshAtlas::SetVertexLayout();
        // The index buffer binding is stored in the vertex array, so it is made while terrainVao
        // is bound. DrawTerrain then needs to bind just the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, terrainIbo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                     mesh.indices.data(), GL_STATIC_DRAW);
        glBindVertexArray(0);
        terrainIndexCount = static_cast<GLsizei>(mesh.indices.size());
    }

    // Draws the blocks `seen` keeps, each from its coarser copy where a cell
    // of it would cover fewer than kTerrainCoarserBelowPixels, neighbours in
    // the index buffer merged into one run, all runs in one call; returns
    // the triangles drawn.
    template <class Seen>
    int64_t DrawTerrain(int& drawCalls, const FrameViews& views, Seen&& seen) {
        if (terrainIndexCount == 0) return 0;
        GLsizei runs = 0;
        int64_t indices = 0;
        uint32_t runEnd = 0;
        for (const TerrainBlock& b : terrainBlocks) {
            if (!seen(b.center, b.radius)) continue;
            // Distance to the nearest point of the block's bounding sphere: a centre 50 m away
            // with radius 20 gives 30. The floor of 1 avoids a zero or negative divisor when the
            // eye is inside the sphere.
            const float away = std::max(Length(b.center - views.eye) - b.radius, 1.0f);
            // With pixelsPerUnit at 640, a 2.5 m cell at 100 m covers exactly 16 pixels and stays
            // fine; at 101 m it covers about 15.8 and goes coarse.
            const bool coarse = terrainCell * views.pixelsPerUnit / away < kTerrainCoarserBelowPixels;
            const uint32_t first = coarse ? b.coarseFirstIndex : b.firstIndex;
            const uint32_t count = coarse ? b.coarseIndexCount : b.indexCount;
            indices += count;
            // A block that starts where the last one ended extends its run: indices 0 to 599
            // followed by 600 to 1199 become one run of 1200. A culled block between them, or a
            // switch between fine and coarse copies, usually starts a new run.
            if (runs > 0 && first == runEnd) {
                runCounts[static_cast<size_t>(runs - 1)] += static_cast<GLsizei>(count);
            } else {
                // GL takes the start as a byte offset into the bound index buffer, dressed as a
                // pointer: index 600 becomes 2400.
                runStarts[static_cast<size_t>(runs)] =
                    reinterpret_cast<const void*>(static_cast<uintptr_t>(first) * sizeof(uint32_t));
                runCounts[static_cast<size_t>(runs)] = static_cast<GLsizei>(count);
                ++runs;
            }
            runEnd = first + count;
        }
        if (runs == 0) return 0;
        glBindVertexArray(terrainVao);
        MeshAtlas::SetDefaultInstance();
        glMultiDrawElements(GL_TRIANGLES, runCounts.data(), GL_UNSIGNED_INT, runStarts.data(), runs);
        ++drawCalls;
        return indices / 3;
    }

    // Draws the batches of one pass from the shared atlas. Null counters leave a pass out of the
    // instance and triangle totals, as the shadow and water passes do; draw calls are counted in
    // any case.
    void DrawBatches(DrawPass pass, int& drawCalls, int* instances, int64_t* triangles) {
        const auto batches = drawList.Batches(pass);
        if (batches.empty()) return;
        atlas.Bind();
        for (const DrawBatch& b : batches) {
            atlas.Draw(b.mesh, b.first, b.count);
            ++drawCalls;
            if (instances != nullptr) *instances += static_cast<int>(b.count);
            // Widened to 64 bits before multiplying, so a detailed mesh with many instances does
            // not overflow. 300 triangles in 40 instances count as 12000.
            if (triangles != nullptr) *triangles += static_cast<int64_t>(atlas.TriangleCount(b.mesh)) * b.count;
        }
    }
};

// Each failure returns early with a message in error_ and without reaching the line that sets
// ready_, which Render tests first. The destructor copes with the partly built state because
// unmade handles are still 0.
Renderer::Renderer(Window& window, const ModelRegistry& models, const RendererConfig& config)
    : window_(window), impl_(std::make_unique<Impl>()), timePasses_(config.timePasses) {
    Impl& r = *impl_;
    {
        const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        // glGetString may return null, for instance after an error, and a null pointer must not
        // reach std::string.
        deviceName_ = std::string(renderer ? renderer : "?") + "; " + (version ? version : "?");
    }
    // The chain stops at the first program that fails, so error_ holds that program's message. The
    // depth program has no fragment shader because its pass writes depth alone.
    if (!r.litModel.Build("#define LIT_SURFACE 0\n", error_) ||
        !r.litTerrain.Build("#define LIT_SURFACE 1\n", error_) ||
        !r.litTerrainWet.Build("#define LIT_SURFACE 1\n#define LIT_WET 1\n", error_) ||
        !r.litWater.Build("#define LIT_SURFACE 2\n", error_) ||
        !r.depth.Build(shaders::kDepthVertex, nullptr, error_) ||
        !r.sky.Build(shaders::kSkyVertex, shaders::kSkyFragment, error_) ||
        !r.rain.Build(shaders::kRainVertex, shaders::kRainFragment, error_) ||
        !r.grass.Build(shaders::kGrassVertex, shaders::kGrassFragment, error_) ||
        !r.fieldsBake.Build(shaders::kBakeVertex, shaders::kGroundFieldsFragment, error_))
        return;
    r.fieldsHeights = r.fieldsBake.Uniform("uHeights");
    r.fieldsTrails = r.fieldsBake.Uniform("uTrails");
    r.fieldsHasTrails = r.fieldsBake.Uniform("uHasTrails");
    r.fieldsOrigin = r.fieldsBake.Uniform("uTerrainOrigin");
    r.fieldsSize = r.fieldsBake.Uniform("uTerrainSize");
    // Listed in the order of RainUniforms' members.
    r.rainU = {r.rain.Uniform("uViewProj"), r.rain.Uniform("uEye"),    r.rain.Uniform("uTime"),
               r.rain.Uniform("uSpeed"),    r.rain.Uniform("uLength"), r.rain.Uniform("uSlant"),
               r.rain.Uniform("uRadius"),   r.rain.Uniform("uHeight"), r.rain.Uniform("uColor")};
    {
        GlProgram& g = r.grass;
        r.grassU = {
            g.Uniform("uViewProj"),  g.Uniform("uEye"),           g.Uniform("uCells"),       g.Uniform("uCellSize"),
            g.Uniform("uHeights"),   g.Uniform("uTerrainOrigin"), g.Uniform("uTerrainSize"), g.Uniform("uWaterLevel"),
            g.Uniform("uGrassLow"),  g.Uniform("uGrassHigh"),     g.Uniform("uWindLean"),    g.Uniform("uTime"),
            g.Uniform("uLight"),     g.Uniform("uFogColor"),      g.Uniform("uFog"),         g.Uniform("uFields"),
            g.Uniform("uTufts")};
    }
    r.skyInvViewProj = r.sky.Uniform("uInvViewProj");
    r.skyTop = r.sky.Uniform("uSkyTop");
    r.skyHorizon = r.sky.Uniform("uSkyHorizon");
    r.skyFog = r.sky.Uniform("uFogColor");
    r.skySun = r.sky.Uniform("uSunDir");
    r.skySunColor = r.sky.Uniform("uSunColor");
    r.skyTime = r.sky.Uniform("uTime");
    r.skyClouds = r.sky.Uniform("uClouds");
    r.skyCloudColor = r.sky.Uniform("uCloudColor");
    r.depthLightViewProj = r.depth.Uniform("uLightViewProj");

    // The catalog sends its meshes to the atlas through this callback, so the upload has to wait
    // until Build has returned.
    r.catalog.Build(models, [&r](const MeshData& mesh) { return r.atlas.Add(mesh); });
    r.atlas.Upload();
    glGenVertexArrays(1, &r.emptyVao);
    r.tufts.reserve(kMaxTufts);
    glGenBuffers(1, &r.tuftBuffer);
    glBindBuffer(GL_TEXTURE_BUFFER, r.tuftBuffer);
    // The storage is sized once for kMaxTufts. Render fills it with glBufferSubData, which cannot
    // enlarge a buffer, so a frame must not gather more tufts than that.
    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(kMaxTufts * sizeof(TuftCell)), nullptr, GL_STREAM_DRAW);
    glGenTextures(1, &r.tuftTexture);
    glBindTexture(GL_TEXTURE_BUFFER, r.tuftTexture);
    // A texel is two 32-bit integers, so TuftCell has to stay 8 bytes in that layout or the shader
    // reads shifted cells.
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RG32I, r.tuftBuffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glBindBuffer(GL_TEXTURE_BUFFER, 0);
    if (!r.CreateShadowMap(config.shadowMapSize)) {
        error_ = "shadow map framebuffer incomplete";
        return;
    }
    ui_ = std::make_unique<UiLayer>(window);
    if (!ui_->IsReady()) {
        error_ = "Dear ImGui OpenGL3 backend failed to initialise";
        return;
    }
    // GL keeps an error flag until it is read, so one query here covers the calls above.
    ready_ = glGetError() == GL_NO_ERROR;
    if (!ready_) error_ = "OpenGL error while creating renderer resources";
}

Renderer::~Renderer() = default;

// ui_ is null when construction stopped before the UI was made, so both queries then answer false.
bool Renderer::UiWantsMouse() const { return ui_ && ui_->WantsMouse(); }
bool Renderer::UiWantsKeyboard() const { return ui_ && ui_->WantsKeyboard(); }

void Renderer::Render(const RenderFrame& frame) {
    if (!ready_) return;
    const auto t0 = std::chrono::steady_clock::now();
    Impl& r = *impl_;
    // Cleared before the clock is made, since the clock keeps a reference to stats_ and adds to
    // it.
    stats_ = RenderStats{};
    PassClock clock(timePasses_, stats_);
    r.time = std::chrono::duration<float>(t0 - r.start).count();
    const int width = window_.Width(), height = window_.Height();
    // A window of height 0, such as a minimised one, must not cause a division by zero.
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(1, height));

    // A render scale below 1 draws the world into a smaller target and
    // stretches it over the window afterwards (cheaper on weak devices).
    const float scale = std::isfinite(frame.renderScale) ? std::clamp(frame.renderScale, 0.25f, 1.0f) : 1.0f;
    // Adding 0.5 rounds to the nearest pixel: 1366 at scale 0.75 is 1024.5 and becomes 1025. The
    // minimum of 1 keeps the target from having an empty side.
    const int viewW = std::max(1, static_cast<int>(static_cast<float>(width) * scale + 0.5f));
    const int viewH = std::max(1, static_cast<int>(static_cast<float>(height) * scale + 0.5f));

    // The order matters: trails are painted over the terrain's extent and compared with its
    // version, and the fields are baked from both. Baking also alters GL state, which is set anew
    // further down.
    r.UpdateTerrain(frame.terrain);
    r.UpdateTrails(frame.trails);
    if (r.fieldsStale) r.BakeFields();
    // Takes the scaled height, so sizes in pixels refer to the picture actually drawn and not to
    // the window.
    const FrameViews views = FrameViews::Make(frame, aspect, r.shadowSize, viewH);
    r.drawList.Clear();
    r.drawList.Collect(frame, r.catalog, views);
    r.drawList.Finish();
    // Uploaded once for all passes; a batch picks out its instances by first and count.
    r.atlas.SetInstances(r.drawList.Instances());
    stats_.culledModels = r.drawList.CulledModels();
    clock.Mark(RenderPass::Prepare);

    // State is set in full and not assumed, because baking and last frame's UI may have changed
    // it. The depth mask must be on for the clears below to reach the depth buffer.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);  // see MeshData::indices
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);

    // Shadow pass: depth only, from the sun.
    if (views.shadows) {
        glBindFramebuffer(GL_FRAMEBUFFER, r.shadowFbo);
        glViewport(0, 0, r.shadowSize, r.shadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depth slightly away from the light, so a surface does not shadow
        // itself in stripes.
        glPolygonOffset(1.5f, 3.0f);
        r.depth.Use();
        SetUniform(r.depthLightViewProj, views.shadow.viewProj);
        // Blocks are culled against the shadow volume and not the camera's view, so a hill outside
        // the picture still casts its shadow into it. Fine or coarse is chosen by distance from
        // the eye, so a block casts its shadow from the same copy that is drawn later.
        r.DrawTerrain(stats_.drawCalls, views,
                      [&views](Vec3 c, float radius) { return IsInShadowVolume(views.shadow, c, radius); });
        r.DrawBatches(DrawPass::Shadow, stats_.drawCalls, nullptr, nullptr);
        glDisable(GL_POLYGON_OFFSET_FILL);
        clock.Mark(RenderPass::Shadow);
    }

    // At full size the first test fails and no extra target is made. If the target cannot be
    // created, scaled is false and the frame goes straight into the window at full size.
    const bool scaled = (viewW != width || viewH != height) && r.UseScaledTarget(viewW, viewH);
    if (!scaled) glBindFramebuffer(GL_FRAMEBUFFER, window_.FramebufferId());
    if (scaled) glViewport(0, 0, viewW, viewH);
    else glViewport(0, 0, width, height);
    glClearColor(frame.fog.r, frame.fog.g, frame.fog.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // A zero direction cannot be normalised, so a sun without one shines straight down.
    const Vec3 sun = Length(frame.sunDirection) > 1e-5f ? Normalize(frame.sunDirection) : Vec3::Up();
    const float flash = Clamp01(frame.weather.flash);
    auto lit = [flash](Color c, float amount) {
        // Adds the flash's colour, weighted by amount, and keeps alpha: a red of 0.30 at flash 0.5
        // and amount 1 becomes 0.30 + 0.36 * 0.5 = 0.48.
        return Color{c.r + kFlashSky.r * flash * amount, c.g + kFlashSky.g * flash * amount,
                     c.b + kFlashSky.b * flash * amount, c.a};
    };

    if (frame.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    // Light from a low sun is weaker and redder; ambient follows the sky.
    const float sunStrength = Clamp01(sun.y * 3.0f);
    const Color sky{(frame.skyTop.r + frame.skyHorizon.r) * 0.5f, (frame.skyTop.g + frame.skyHorizon.g) * 0.5f,
                    (frame.skyTop.b + frame.skyHorizon.b) * 0.5f, 1};
    // With several water sheets the highest sets the level for the whole frame. Without water it
    // is the terrain's base height, or 0 if there is no terrain either.
    float waterLevel = frame.terrain != nullptr ? frame.terrain->origin.y : 0.0f;
    if (!frame.water.empty()) {
        waterLevel = frame.water[0].center.y;
        for (const RenderWater& w : frame.water) waterLevel = std::max(waterLevel, w.center.y);
    }
    float groundRgb[30];
    {
        const GroundColors& g = frame.ground;
        // Ten colours of three floats fill groundRgb. The order is the index order of uGround in
        // the shader, so both have to change together.
        const Color pairs[10] = {g.sandLow, g.sandHigh, g.grassLow, g.grassHigh, g.dryLow,
                                 g.dryHigh, g.rockLow,  g.rockHigh, g.dirtLow,   g.dirtHigh};
        for (int i = 0; i < 10; ++i) {
            groundRgb[3 * i] = pairs[i].r;
            groundRgb[3 * i + 1] = pairs[i].g;
            groundRgb[3 * i + 2] = pairs[i].b;
        }
    }
    // The height field and the trail mask: trails on the ground, the depth
    // of the water for its shallows and foam.
    const bool hasTerrain = r.terrainIndexCount > 0;
    // Texture units for the rest of the frame: shadow map on 0, heights on 1, fields on 2; the
    // grass adds its tufts on 3. Unit 0 is left active.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, hasTerrain ? r.fieldsTexture : 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, hasTerrain ? r.heightTexture : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.shadowTexture);
    // Each lit program keeps its own uniforms: all are set when it is taken up.
    auto useLit = [&](const LitProgram& program) {
        program.program.Use();
        const LitUniforms& u = program.u;
        SetUniform(u.viewProj, views.viewProj);
        SetUniform(u.lightViewProj, views.shadow.viewProj);
        SetUniform(u.sunDir, sun);
        // sunStrength reaches 1 once sun.y passes a third. At sun.y 0.2 it is 0.6, and the light
        // is 0.25 + 0.75 * 0.6 = 0.70 of full; at the horizon a quarter remains.
        SetUniform(u.sunColor, Scaled(frame.sunColor, 0.25f + 0.75f * sunStrength));
        SetUniform(u.skyAmbient, Scaled(lit(sky, 1.0f), 0.62f * (1.0f + kFlashLight * flash)));
        SetUniform(u.groundAmbient, Scaled(Color{0.30f, 0.28f, 0.22f, 1}, 1.0f + kFlashLight * flash));
        SetUniform(u.cameraPos, frame.camera.position);
        SetUniform(u.fogColor, lit(frame.fog, 0.6f));
        glUniform2f(u.fog, frame.fogStart, frame.fogEnd);
        SetUniform(u.waterLevel, waterLevel);
        glUniform3fv(u.ground, 10, groundRgb);
        SetUniform(u.time, r.time);
        SetUniform(u.wetness, Clamp01(frame.weather.wetness));
        const RenderPointLight& f = frame.flash;
        const float on = f.intensity > 0 && f.range > 0 ? f.intensity : 0.0f;
        SetUniform(u.flashPos, f.position);
        // With the light off, both colour and range are sent as 0, so nothing from an earlier
        // frame lingers in the program.
        glUniform4f(u.flash, f.color.r * on, f.color.g * on, f.color.b * on, on > 0 ? f.range : 0.0f);
        SetUniform(u.useShadow, views.shadows ? 1 : 0);
        SetUniform(u.shadowMap, 0);
        SetUniform(u.hasTerrain, hasTerrain ? 1 : 0);
        SetUniform(u.hasTrails, hasTerrain && r.hasTrails ? 1 : 0);
        SetUniform(u.heights, 1);
        SetUniform(u.fields, 2);
        SetUniform(u.terrainOrigin, r.terrainOrigin);
        glUniform2f(u.terrainSize, r.terrainSizeX, r.terrainSizeZ);
        SetUniform(u.skyTop, lit(frame.skyTop, 1.0f));
        SetUniform(u.skyHorizon, lit(frame.skyHorizon, 1.0f));
    };

    // First-person guns first, in the front sliver of the depth range, so
    // they never clip into the world and nothing behind them is shaded; no
    // fog, no shadow.
    if (!r.drawList.Batches(DrawPass::ViewModel).empty()) {
        // The guns get depths 0 to 0.002 and everything later 0.002 to 1, so the world cannot come
        // in front of them however close a wall is.
        glDepthRange(0.0, kViewModelDepth);
        useLit(r.litModel);
        // These overrides must follow useLit, which sets the same uniforms to the world's values.
        // The next useLit on this program puts those values back before the models are drawn.
        SetUniform(r.litModel.u.viewProj, views.viewModelViewProj);
        SetUniform(r.litModel.u.useShadow, 0);
        // Fog that starts a million units away does not reach the guns; the extra 1 keeps start
        // and end apart.
        glUniform2f(r.litModel.u.fog, 1e6f, 1e6f + 1);
        r.DrawBatches(DrawPass::ViewModel, stats_.drawCalls, &stats_.instances, &stats_.triangles);
        clock.Mark(RenderPass::ViewModels);
    }
    glDepthRange(kViewModelDepth, 1.0);

    // Props and creatures before the ground they stand on: they hide more of
    // it than it hides of them, and hidden ground is not shaded.
    useLit(r.litModel);
    r.DrawBatches(DrawPass::Main, stats_.drawCalls, &stats_.instances, &stats_.triangles);
    clock.Mark(RenderPass::Models);
    // A software rasteriser shades what it is handed only once the commands
    // are flushed; handing it the props now, and the ground after them, lets
    // its threads shade those while this one sets up the rest of the frame,
    // instead of all of it at the swap.
    glFlush();
    // The wet variant is a separate program, so dry scenes do not pay for its extra code.
    useLit(frame.weather.wetness > 0 ? r.litTerrainWet : r.litTerrain);
    stats_.triangles += r.DrawTerrain(stats_.drawCalls, views, [&views](Vec3 c, float radius) {
        return views.frustum.IsSphereVisible(c, radius);
    });
    clock.Mark(RenderPass::Terrain);
    glFlush();

    // Undergrowth: one draw of grass tufts round the eye, the ground's own
    // grass colours, lit as the ground is in full sun.
    if (frame.undergrowth > 0 && r.terrainIndexCount > 0 && !frame.wireframe) {
        // Indices exist only if UpdateTerrain accepted this frame's terrain, so the condition
        // above also guarantees that frame.terrain is not null where it is dereferenced below.
        const TuftGrid grid = TuftGrid::Around(frame.camera.position, std::min(frame.undergrowth, 1.0f));
        GatherTufts(grid, *frame.terrain, views.frustum, frame.camera.position, waterLevel, r.tufts);
        const GrassUniforms& g = r.grassU;
        r.grass.Use();
        SetUniform(g.viewProj, views.viewProj);
        SetUniform(g.eye, frame.camera.position);
        SetUniform(g.cells, grid.cells);
        SetUniform(g.cellSize, grid.cellSize);
        SetUniform(g.heights, 1);
        SetUniform(g.terrainOrigin, r.terrainOrigin);
        glUniform2f(g.terrainSize, r.terrainSizeX, r.terrainSizeZ);
        SetUniform(g.waterLevel, waterLevel);
        // Fully wet grass keeps 62% of its brightness, half wet 81%.
        SetUniform(g.grassLow, Scaled(frame.ground.grassLow, 1.0f - 0.38f * Clamp01(frame.weather.wetness)));
        SetUniform(g.grassHigh, Scaled(frame.ground.grassHigh, 1.0f - 0.38f * Clamp01(frame.weather.wetness)));
        SetUniform(g.windLean, frame.weather.windLean);
        SetUniform(g.time, r.time);
        // Ambient sky light plus sunlight, worked out once for all tufts. sun.y is the share of
        // light that level ground receives, since it equals the cosine between the sun and
        // straight up.
        const Color light{sky.r * 0.62f + frame.sunColor.r * (0.25f + 0.75f * sunStrength) * sun.y,
                          sky.g * 0.62f + frame.sunColor.g * (0.25f + 0.75f * sunStrength) * sun.y,
                          sky.b * 0.62f + frame.sunColor.b * (0.25f + 0.75f * sunStrength) * sun.y, 1};
        SetUniform(g.light, Scaled(light, 1.0f + kFlashLight * flash));
        SetUniform(g.fogColor, lit(frame.fog, 0.6f));
        glUniform2f(g.fog, frame.fogStart, frame.fogEnd);
        SetUniform(g.fields, 2);
        SetUniform(g.tufts, 3);
        // Unit 3 is used for the tufts alone, so the textures the lit programs expect on 0 to 2
        // stay in place for the water pass.
        glActiveTexture(GL_TEXTURE3);
        glBindTexture(GL_TEXTURE_BUFFER, r.tuftTexture);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, r.heightTexture);
        glActiveTexture(GL_TEXTURE0);
        if (!r.tufts.empty()) {
            glBindBuffer(GL_TEXTURE_BUFFER, r.tuftBuffer);
            glBufferSubData(GL_TEXTURE_BUFFER, 0, static_cast<GLsizeiptr>(r.tufts.size() * sizeof(TuftCell)),
                            r.tufts.data());
            glBindBuffer(GL_TEXTURE_BUFFER, 0);
            // Culling is off so that blades show from both sides; it is switched on again for what
            // follows.
            glDisable(GL_CULL_FACE);
            glBindVertexArray(r.emptyVao);
            // A tuft is nine vertices, or three triangles, which is the factor used for the
            // statistics: 1000 tufts draw 9000 vertices and count as 3000 triangles.
            glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(r.tufts.size() * 9));
            ++stats_.drawCalls;
            glEnable(GL_CULL_FACE);
        }
        stats_.triangles += static_cast<int64_t>(r.tufts.size()) * 3;
        clock.Mark(RenderPass::Undergrowth);
    }

    // Sky, after the opaque world: drawn at the far plane, it is shaded only
    // where nothing else is.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);  // the screen triangle winds the other way
    r.sky.Use();
    SetUniform(r.skyInvViewProj, views.viewProj.Inverse());
    SetUniform(r.skyTop, lit(frame.skyTop, 1.0f));
    SetUniform(r.skyHorizon, lit(frame.skyHorizon, 1.0f));
    SetUniform(r.skyFog, lit(frame.fog, 0.6f));
    SetUniform(r.skySun, sun);
    SetUniform(r.skySunColor, frame.sunColor);
    SetUniform(r.skyTime, r.time);
    SetUniform(r.skyClouds, Clamp01(frame.clouds));
    SetUniform(r.skyCloudColor, lit(frame.cloudColor, 0.8f));

    // The sky is filled even in wireframe mode, where its one triangle would otherwise show as a
    // few lines. The frame's own mode is put back after the draw.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindVertexArray(r.emptyVao);
    // The cleared depth equals that of the far plane, so this relies on the GL_LEQUAL set earlier;
    // GL_LESS would reject the whole sky.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
    glEnable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, frame.wireframe ? GL_LINE : GL_FILL);
    clock.Mark(RenderPass::Sky);

    // Water: translucent, after the opaque world, not writing depth.
    if (!r.drawList.Batches(DrawPass::Water).empty()) {
        // The depth test stays on, so hills hide the water behind them, while the mask is off, so
        // rain behind a translucent surface is still drawn. With culling off the sheet shows from
        // below too.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glDisable(GL_CULL_FACE);
        useLit(r.litWater);
        r.DrawBatches(DrawPass::Water, stats_.drawCalls, nullptr, nullptr);
        glEnable(GL_CULL_FACE);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        clock.Mark(RenderPass::Water);
    }

    // Rain: blended streaks, hidden behind what is nearer, writing no depth.
    if (frame.weather.rainDrops > 0) {
        const RenderWeather& w = frame.weather;
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        r.rain.Use();
        const RainUniforms& ru = r.rainU;
        SetUniform(ru.viewProj, views.viewProj);
        SetUniform(ru.eye, frame.camera.position);
        SetUniform(ru.time, r.time);
        // The floors keep speed and length above zero whatever the frame holds.
        SetUniform(ru.speed, std::max(w.rainSpeed, 0.1f));
        SetUniform(ru.length, std::max(w.rainLength, 0.01f));
        // A lean of 0.2 makes drops drift 0.6 units per unit, so rain slants the way the trees
        // bend, only more.
        SetUniform(ru.slant, w.windLean * kRainSlantPerLean);
        SetUniform(ru.radius, kRainRadius);
        SetUniform(ru.height, kRainHeight);
        const Color rain = lit(w.rainColor, 0.8f);
        glUniform4f(ru.color, rain.r, rain.g, rain.b, Clamp01(rain.a));
        glBindVertexArray(r.emptyVao);
        glDrawArrays(GL_LINES, 0, 2 * std::min(w.rainDrops, kMaxRainDrops));
        ++stats_.drawCalls;
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        clock.Mark(RenderPass::Rain);
    }

    // Put back for the UI and the next frame: the narrowed depth range and a wireframe mode would
    // otherwise carry over.
    glDepthRange(0.0, 1.0);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glBindVertexArray(0);

    if (scaled) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, r.scaledFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, window_.FramebufferId());
        // Copies colour alone, with linear filtering to smooth the enlargement; GL would reject
        // linear filtering if depth were copied as well.
        glBlitFramebuffer(0, 0, viewW, viewH, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // Binds the window for both reading and drawing and restores its full viewport, so the UI
        // is drawn at window resolution over the stretched view.
        glBindFramebuffer(GL_FRAMEBUFFER, window_.FramebufferId());
        glViewport(0, 0, width, height);
    }

    ui_->BeginFrame();
    // Calling an empty std::function throws, hence the test. The UI frame is begun and ended even
    // without a callback, which keeps the two calls paired.
    if (frame.drawUi) frame.drawUi();
    ui_->EndFrame();
    clock.Mark(RenderPass::Ui);  // the scaled view's stretch included

    // Covers all of Render, so with pass timing on it includes the waits for the driver at the
    // marks.
    stats_.cpuMs = std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Reads the window's picture as tightly packed RGBA8. For the default framebuffer, call it after
// Render and before the buffers are swapped, since a swap leaves the back buffer's contents
// undefined.
void Renderer::ReadPixels(std::vector<uint8_t>& rgba) const {
    const int w = window_.Width(), h = window_.Height();
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, window_.FramebufferId());
    // GL_BACK names a buffer of the default framebuffer and is an error on any other, which reads
    // from its own colour attachment.
    if (window_.FramebufferId() == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL delivers the bottom row first; after the flip the data has the row order WritePng
    // expects.
    FlipRows(rgba, w, h);
}

// Allocates a new vector on each call; a caller that grabs many frames can reuse one through the
// other overload.
std::vector<uint8_t> Renderer::ReadPixels() const {
    std::vector<uint8_t> rgba;
    ReadPixels(rgba);
    return rgba;
}

}  // namespace eng
