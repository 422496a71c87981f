// The design's texts (window/design.h), UTF-8 in string views, as Qt's strings.
#pragma once

#include <QString>
#include <string_view>

namespace window::qt {

inline QString designText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace window::qt
