// A linked GLSL program and its uniform lookups. Internal to the renderer.
#pragma once

#include <string>

#include "platform/services/render/gl.h"
#include "platform/services/render/mat4.h"

namespace eng {

class GlProgram {
public:
    GlProgram() = default;
    GlProgram(const GlProgram&) = delete;
    GlProgram& operator=(const GlProgram&) = delete;
    ~GlProgram();

    // Compiles and links; on failure returns false and puts the driver's log
    // in `error`. A null fragment source makes a depth-only program.
    bool Build(const char* vertexSource, const char* fragmentSource, std::string& error);
    void Use() const { glUseProgram(id_); }
    GLint Uniform(const char* name) const { return glGetUniformLocation(id_, name); }
    GLuint Id() const { return id_; }

private:
    GLuint id_ = 0;
};

inline void SetUniform(GLint loc, const Mat4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, m.m); }
inline void SetUniform(GLint loc, Vec3 v) { glUniform3f(loc, v.x, v.y, v.z); }
inline void SetUniform(GLint loc, Color c) { glUniform3f(loc, c.r, c.g, c.b); }
inline void SetUniform(GLint loc, float v) { glUniform1f(loc, v); }
inline void SetUniform(GLint loc, int v) { glUniform1i(loc, v); }

}  // namespace eng
