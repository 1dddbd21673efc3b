#pragma once
// A checked view of bytes: every read names `what` when it would fall
// outside the view, so malformed files give an Error and never a stray read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "jet/format/Format.h"

namespace tolvane::jet {

class ByteSpan {
public:
    ByteSpan(const uint8_t* data, std::size_t size, std::string what)
        : data_(data), size_(size), what_(std::move(what)) {}

    const uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    const std::string& what() const { return what_; }

    void need(std::size_t offset, std::size_t length) const {
        if (offset > size_ || length > size_ - offset) {
            throw Error(what_ + " is malformed: " + std::to_string(length) + " bytes at offset " +
                        std::to_string(offset) + " lie past its end (" + std::to_string(size_) + " bytes)");
        }
    }
    const uint8_t* at(std::size_t offset, std::size_t length) const {
        need(offset, length);
        return data_ + offset;
    }
    uint8_t u8(std::size_t offset) const { return *at(offset, 1); }
    uint16_t u16(std::size_t offset) const { return le16(at(offset, 2)); }
    uint32_t u32(std::size_t offset) const { return le32(at(offset, 4)); }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::string what_;
};

}  // namespace tolvane::jet
