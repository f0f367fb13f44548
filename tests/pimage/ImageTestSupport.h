#pragma once

#include "pimage/CDIBFactory.h"
#include "pimage/CDirect2DManager.h"

#include <gtest/gtest.h>

// Every test of the image core runs with a fresh factory and checks that the
// registry is empty again afterwards (no image leaked by the code under test).
class DIBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pimage::CreateDIBFactory();
        pimage::CreateDirect2DManager();
        factory = pimage::GetDIBFactoryHandle();
    }
    void TearDown() override
    {
        EXPECT_EQ(factory->RegistrationCount(), 0) << factory->ReportDIBs().toStdString();
        factory.reset();
        pimage::DestroyDirect2DManager();
        pimage::DestroyDIBFactory();
    }
    pimage::CDIBRef make(int w, int h, int bpp, bool grey16 = false)
    {
        return factory->GetDIB(w, h, bpp, 0, nullptr, nullptr, grey16);
    }
    pimage::CDIBFactoryHandle factory;
};
