#pragma once

#include "DevelopImageTest.h"

#include "pimage/CDirect2DManager.h"

// Image tests whose filters blur 32- and 64-bit pictures through the render
// layer.
class DevelopRenderImageTest : public DevelopImageTest {
protected:
    void SetUp() override
    {
        DevelopImageTest::SetUp();
        pimage::CreateDirect2DManager();
    }
    void TearDown() override
    {
        pimage::DestroyDirect2DManager();
        DevelopImageTest::TearDown();
    }
};
