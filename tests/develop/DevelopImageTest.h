#pragma once

#include "pimage/CDIBFactory.h"

#include <gtest/gtest.h>

// Tests that make images: a fresh factory, and nothing leaked afterwards.
class DevelopImageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pimage::CreateDIBFactory();
        factory = pimage::GetDIBFactoryHandle();
    }
    void TearDown() override
    {
        EXPECT_EQ(factory->RegistrationCount(), 0) << factory->ReportDIBs().toStdString();
        factory.reset();
        pimage::DestroyDIBFactory();
    }
    pimage::CDIBRef make(int w, int h, int bpp, bool grey16 = false, int colours = 0,
                         const pimage::RGBQUAD* table = nullptr)
    {
        return factory->GetDIB(w, h, bpp, colours, table, nullptr, grey16);
    }
    pimage::CDIBFactoryHandle factory;
};
