#pragma once
// Hand-written byte images for the list section tests: hex bytes and
// characters placed at explicit offsets, everything else zero (or a fill).
#include "support/byte_image.h"

#include <QByteArray>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace listtest {

using Image = testsupport::ByteImage;
using testsupport::vec;

inline QByteArray hex(std::string_view h) { return testsupport::hexBytes(h); }

}  // namespace listtest
