/*
 * Turns GLSL source into a linked program whose name is kept in id_. Build passes each stage
 * through Compile, where 0 means failure, then links and drops the shader objects. A failed step
 * puts the driver's log in error behind a prefix naming the stage or the link. A GL context must
 * be current for these calls, including the destructor's when id_ is nonzero.
 */
#include "platform/services/render/gl_program.h"

#include <vector>

namespace eng {

namespace {

GLuint Compile(GLenum type, const char* source, std::string& error) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // The extra zeroed byte keeps the buffer a valid C string even when the reported length is
        // 0.
        std::vector<char> log(static_cast<size_t>(length) + 1);
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        error = std::string(type == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

GlProgram::~GlProgram() {
    if (id_ != 0) glDeleteProgram(id_);
}

bool GlProgram::Build(const char* vertexSource, const char* fragmentSource, std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (vs == 0) return false;
    GLuint fs = 0;
    if (fragmentSource != nullptr) {
        fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
        if (fs == 0) {
            glDeleteShader(vs);
            return false;
        }
    }
    id_ = glCreateProgram();
    glAttachShader(id_, vs);
    if (fs != 0) glAttachShader(id_, fs);
    glLinkProgram(id_);
    // An attached shader is only flagged here; GL frees it when the program is deleted.
    glDeleteShader(vs);
    if (fs != 0) glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(id_, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(id_, GL_INFO_LOG_LENGTH, &length);
        std::vector<char> log(static_cast<size_t>(length) + 1);
        glGetProgramInfoLog(id_, length, nullptr, log.data());
        error = std::string("link: ") + log.data();
        glDeleteProgram(id_);
        id_ = 0;
        return false;
    }
    return true;
}

}  // namespace eng
