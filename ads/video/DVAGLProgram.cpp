/*
 * Compiles a vertex and a fragment shader and links them into a GL program, turning each GL
 * failure into a request error that says which step failed. DVAGLCreateProgram runs
 * DVAGLCompileShader for both stages, then releases the shader objects whatever the outcome, and
 * keeps the program only when linking succeeded.
 */
#include "ads/video/DVAGLProgram.h"

#include "ads/foundation/DVARequestError.h"
#include "platform/ui/OpenGLES.h"

#include <string>

namespace ads {

platform::Error DVAGLSetError(std::string message)
{
    return DVARequestErrorWithDescription(11, std::move(message));
}

platform::ErrorOr<void> DVAGLCompileShader(unsigned shader, const char* source, unsigned type)
{
    // A zero name is what glCreateShader returns when it fails, so it is rejected before any GL
    // call uses it.
    if (!shader)
        return DVAGLSetError("Invalid shader identifier.");
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled)
        return DVAGLSetError(std::string("Failed compiling shader source: ") + source + " type " +
                             std::to_string(static_cast<long long>(type)));
    return {};
}

platform::ErrorOr<unsigned> DVAGLCreateProgram(const char* vertexSource, const char* fragmentSource)
{
    GLuint vertexShader = glCreateShader(GL_VERTEX_SHADER);
    GLuint fragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    GLuint program = glCreateProgram();
    auto linked = [&]() -> platform::ErrorOr<void> {
        // TRY hands the first failure straight out of the lambda, so the fragment shader is not
        // compiled once the vertex one has failed.
        TRY(DVAGLCompileShader(vertexShader, vertexSource, GL_VERTEX_SHADER));
        TRY(DVAGLCompileShader(fragmentShader, fragmentSource, GL_FRAGMENT_SHADER));
        if (!program)
            return DVAGLSetError("OpenGL shaders invalid.");
        glAttachShader(program, vertexShader);
        glAttachShader(program, fragmentShader);
        glLinkProgram(program);
        GLint status = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &status);
        if (!status)
            return DVAGLSetError("Failed linking OpenGL program with created vertex and fragment shaders.");
        return {};
    }();
    // Shaders are detached and deleted on both paths: a linked program keeps its compiled code,
    // and detaching lets GL free the shaders now rather than when the program goes.
    for (GLuint shader : {vertexShader, fragmentShader}) {
        if (!shader)
            continue;
        if (program)
            glDetachShader(program, shader);
        glDeleteShader(shader);
    }
    if (linked.isError()) {
        if (program)
            glDeleteProgram(program);
        return linked.error();
    }
    return program;
}

} // namespace ads
