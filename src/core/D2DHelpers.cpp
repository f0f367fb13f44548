/*
 * Converts packed colours and integer rectangles to their float forms, and writes failed drawing
 * results to the trace.
 */
#include "core/D2DHelpers.h"

#include "platform/Trace.h"

ColorF D2DColorFromCOLORREF(std::uint32_t colour, int alphaPercent)
{
    constexpr float kByte = 0.003921569f; // 1 / 255
    // Red is the lowest byte, so 0x000000FF at 50 percent gives red 1 and alpha 0.5.
    return ColorF{float(colour & 0xFF) * kByte, float((colour >> 8) & 0xFF) * kByte,
                  float((colour >> 16) & 0xFF) * kByte, float(alphaPercent) * 0.01f};
}

QRectF D2DRectFromRect(const QRect& rect)
{
    return QRectF(rect);
}

void ReportD2DError(std::int32_t result, const char* sourceFile, int line, const char* function)
{
    // The unsigned cast prints a negative result as its bit pattern: -1 becomes FFFFFFFF.
    platform::traceFailure(QStringLiteral("   *** D2D ERROR *** 0x%1 occurred in %2 at line %3 in function %4\n")
                        .arg(QString::number(std::uint32_t(result), 16).toUpper(),
                             QString::fromUtf8(sourceFile ? sourceFile : ""), QString::number(line),
                             QString::fromUtf8(function ? function : "")));
}
