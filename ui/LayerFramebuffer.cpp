#include "LayerFramebuffer.hpp"

#include <cstdlib>

START_NAMESPACE_DGL

#if defined(DISTRHO_OS_MAC) || defined(DISTRHO_OS_WINDOWS)
// Framebuffer objects need entry points that DPF only declares on Linux and
// the BSDs; elsewhere the editor draws every frame whole.
LayerFramebuffer::~LayerFramebuffer()
{
}
bool LayerFramebuffer::resize(uint, uint)
{
    return false;
}
void LayerFramebuffer::bind(const tavelin::Rgb&)
{
}
void LayerFramebuffer::unbind()
{
}
void LayerFramebuffer::copyToBoundFramebuffer()
{
}
void LayerFramebuffer::release()
{
}
#else

namespace {

// The context's version, major * 10 + minor; DPF's context is a
// compatibility one, whose version string starts with the number.
int contextVersion()
{
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr)
        return 0;
    char* rest = nullptr;
    const long major = std::strtol(version, &rest, 10);
    const long minor = *rest == '.' ? std::strtol(rest + 1, nullptr, 10) : 0;
    return static_cast<int>(major * 10 + minor);
}

// Framebuffer objects are core from OpenGL 3.0, clip control from 4.5.
constexpr int kFramebufferObjectsVersion = 30;
constexpr int kClipControlVersion = 45;

} // namespace

LayerFramebuffer::~LayerFramebuffer()
{
    release();
}

bool LayerFramebuffer::resize(uint width, uint height)
{
    if (fUnavailable)
        return false;
    if (fFramebuffer != 0 && width == fWidth && height == fHeight)
        return true;
    release();

    // A multisampled window would need its own resolve.
    const int version = contextVersion();
    GLint sampleBuffers = 0;
    if (version >= kFramebufferObjectsVersion)
        glGetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (version < kFramebufferObjectsVersion || sampleBuffers != 0) {
        fUnavailable = true;
        return false;
    }

    GLint outerFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &outerFramebuffer);

    glGenRenderbuffers(1, &fColor);
    glBindRenderbuffer(GL_RENDERBUFFER, fColor);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glGenRenderbuffers(1, &fDepthStencil);
    glBindRenderbuffer(GL_RENDERBUFFER, fDepthStencil);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                          static_cast<GLsizei>(height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &fFramebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, fFramebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, fColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, fDepthStencil);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(outerFramebuffer));

    if (!complete) {
        release();
        fUnavailable = true;
        return false;
    }
    fWidth = width;
    fHeight = height;
    fUpperLeftOrigin = version >= kClipControlVersion;
    return true;
}

void LayerFramebuffer::bind(const tavelin::Rgb& background)
{
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fOuterFramebuffer);
    glGetIntegerv(GL_VIEWPORT, fOuterViewport);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, fOuterClearColor);

    glBindFramebuffer(GL_FRAMEBUFFER, fFramebuffer);
    glViewport(0, 0, static_cast<GLsizei>(fWidth), static_cast<GLsizei>(fHeight));
    glClearColor(background.r / 255.0f, background.g / 255.0f, background.b / 255.0f, 1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (fUpperLeftOrigin)
        glClipControl(GL_UPPER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
}

void LayerFramebuffer::unbind()
{
    if (fUpperLeftOrigin)
        glClipControl(GL_LOWER_LEFT, GL_NEGATIVE_ONE_TO_ONE);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(fOuterFramebuffer));
    glViewport(fOuterViewport[0], fOuterViewport[1], fOuterViewport[2], fOuterViewport[3]);
    glClearColor(fOuterClearColor[0], fOuterClearColor[1], fOuterClearColor[2], fOuterClearColor[3]);
}

void LayerFramebuffer::copyToBoundFramebuffer()
{
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fFramebuffer);
    const auto w = static_cast<GLint>(fWidth);
    const auto h = static_cast<GLint>(fHeight);
    if (fUpperLeftOrigin)
        glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    else
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
}

void LayerFramebuffer::release()
{
    if (fFramebuffer != 0)
        glDeleteFramebuffers(1, &fFramebuffer);
    if (fColor != 0)
        glDeleteRenderbuffers(1, &fColor);
    if (fDepthStencil != 0)
        glDeleteRenderbuffers(1, &fDepthStencil);
    fFramebuffer = fColor = fDepthStencil = 0;
    fWidth = fHeight = 0;
}

#endif

END_NAMESPACE_DGL
