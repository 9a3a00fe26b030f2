// NanoVG asked for a context whose renderer cannot start, as DGL asks when
// there is no OpenGL context (the standalone started without a display). The
// test runs with glibc's malloc perturbation, so that fresh allocations hold
// no zeros by chance and a field the error path trusts but nobody set shows.
#include <gtest/gtest.h>

#include "nanovg/nanovg.h"

namespace {

int gRendererDeletes = 0;

int rendererThatCannotStart(void*, void*)
{
    return 0;
}

void deleteRenderer(void*)
{
    ++gRendererDeletes;
}

} // namespace

TEST(NanoVGContext, RendererThatCannotStartGivesNoContextAndNoCrash)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        NVGparams params {};
        params.renderCreate = rendererThatCannotStart;
        params.renderDelete = deleteRenderer;
        gRendererDeletes = 0;
        EXPECT_EQ(nvgCreateInternal(&params, nullptr), nullptr);
        EXPECT_EQ(gRendererDeletes, 1) << "the renderer is released once, on the error path";
    }
}
