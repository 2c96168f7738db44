// Editing Ogg streams page by page for the tests: split into pages, change a page's position or
// serial number with its checksum set again, join pages back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace codec_test {

std::vector<std::string> splitPages(const std::string& ogg);
std::string joined(const std::vector<std::string>& pages, size_t from = 0, size_t to = std::string::npos);

int64_t granuleOf(const std::string& page);
void setGranule(std::string& page, int64_t granule);
void setSerial(std::string& page, uint32_t serial);

}  // namespace codec_test
