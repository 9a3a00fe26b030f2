// An offscreen OpenGL framebuffer the size of the window: colour, plus the
// stencil NanoVG fills with. Drawn into now and then, copied over the window
// every frame. Needs the window's OpenGL context current in every call,
// destruction included (DPF makes it current before it deletes an editor).
#pragma once

#include "Base.hpp"
#include "OpenGL-include.hpp"
#include "Palette.hpp"

START_NAMESPACE_DGL

class LayerFramebuffer {
public:
    LayerFramebuffer() = default;
    ~LayerFramebuffer();
    LayerFramebuffer(const LayerFramebuffer&) = delete;
    LayerFramebuffer& operator=(const LayerFramebuffer&) = delete;

    // Gives the layer this size in pixels, re-creating it when the size
    // changes (its contents are then undefined). False when OpenGL cannot
    // provide it, now or since an earlier failure: the caller draws directly.
    bool resize(uint width, uint height);

    // Directs drawing into the layer, cleared to `background` with a zero
    // stencil, over its whole size.
    void bind(const tavelin::Rgb& background);
    // Back to the framebuffer, viewport and clear colour that bind() found.
    void unbind();

    // Copies the layer, pixel for pixel, over the framebuffer now bound for
    // drawing (the window's), from its bottom-left corner.
    void copyToBoundFramebuffer();

private:
    void release();

    GLuint fFramebuffer = 0;
    GLuint fColor = 0;        // renderbuffer
    GLuint fDepthStencil = 0; // renderbuffer
    uint fWidth = 0;
    uint fHeight = 0;
    bool fUnavailable = false;
    // Drawn upside down, as drivers that store windows top row first draw
    // them, so that rounding at shared edges matches a frame drawn directly.
    bool fUpperLeftOrigin = false;

    GLint fOuterFramebuffer = 0; // saved by bind()
    GLint fOuterViewport[4] = {};
    GLfloat fOuterClearColor[4] = {};
};

END_NAMESPACE_DGL
