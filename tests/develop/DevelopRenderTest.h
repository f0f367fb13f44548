#pragma once

#include "DevelopImageTest.h"

#include "gfx/Parallel.h"
#include "pimage/CDirect2DManager.h"

#include <omp.h>

#include <functional>

// Tests of filters that draw through the render layer: the image factory
// and the process's render manager, both fresh.
class DevelopRenderTest : public DevelopImageTest {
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
    // The picture run(threads) makes is the same for 1, 2, 3 and all threads
    // of both the render workers and OpenMP.
    void expectSameForAnyThreadCount(const std::function<pimage::CDIBRef()>& run)
    {
        pimage::CDIBRef reference;
        for (int threads : {1, 2, 3, 0}) {
            gfx::setWorkerCount(threads);
            omp_set_num_threads(threads > 0 ? threads : omp_get_num_procs());
            pimage::CDIBRef out = run();
            EXPECT_FALSE(out.IsEmpty()) << threads;
            if (reference.IsEmpty()) {
                reference = out;
            } else {
                EXPECT_TRUE(sameImage(reference, out)) << threads;
            }
        }
        gfx::setWorkerCount(0);
        omp_set_num_threads(omp_get_num_procs());
    }
};
