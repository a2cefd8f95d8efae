// SPDX-License-Identifier: GPL-3.0-or-later
#include "content.h"

#include "copier.h"
#include "fs.h"
#include "hooks.h"

#include <algorithm>
#include <array>
#include <charconv>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace core {
namespace {

// The whole text must be the number: from_chars stops at the first character that does not fit, so
// "12x" leaves the end unreached and gives nothing, as do an empty text and a value too large for
// the type.
template <typename Number> std::optional<Number> Parse(std::string_view text, int base = 10) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc{} && end == text.data() + text.size() && !text.empty()
               ? std::optional(value)
               : std::nullopt;
}

// Filled from the last digit back, leading zeros kept: 0x1f gives fourteen zeros, then "1f".
// ContentFromText splits the hash by position and counts on this fixed width.
std::string Hex64(std::uint64_t value) {
    std::array<char, 16> digits{};
    for (int i = 15; i >= 0; --i, value >>= 4) {
        digits[static_cast<std::size_t>(i)] = "0123456789abcdef"[value & 0xF];
    }
    return {digits.begin(), digits.end()};
}

} // namespace

struct ContentHasher::State {
    XXH3_state_t xxh;
};

ContentHasher::ContentHasher() : state_(std::make_unique<State>()) {
    XXH3_128bits_reset(&state_->xxh);
}

// Defaulted here, not in the header, because the unique_ptr can delete State only where its
// definition is known.
ContentHasher::~ContentHasher() = default;

void ContentHasher::Add(const void* bytes, std::size_t count) {
    XXH3_128bits_update(&state_->xxh, bytes, count);
    size_ += static_cast<std::int64_t>(count);
}

// The digest leaves the state as it is, so more bytes may be added afterwards.
Content ContentHasher::Done() const {
    const XXH128_hash_t hash = XXH3_128bits_digest(&state_->xxh);
    return {size_, hash.high64, hash.low64};
}

// `content` is set only once the whole file was read and closed without error; `start` may by then
// hold bytes of a read that failed later, as `starts` tells.
ContentRead ReadContent(const std::string& path, Content& content, std::span<unsigned char> start) {
    FileSystem& fs = Fs();
    ContentRead done;
    FileHandle file = kNoFile;
    if (done.error = fs.Open(path, OpenMode::Read, file); done.error != 0) {
        return done;
    }
    done.opened = true;
    FileGuard guard(fs, file);
    ContentHasher hasher;
    std::array<char, kReadBlockSize> block;
    for (;;) {
        Yield(); // a large file takes a while to read, as to copy
        const Transfer read = fs.Read(file, block.data(), block.size());
        if (read.error != 0) {
            done.error = read.error;
            return done;
        }
        if (read.bytes == 0) {
            break;
        }
        hasher.Add(block.data(), read.bytes);
        // The room left in `start` shrinks to 0 and no further: with 77 bytes of room, reads of 50
        // and 100 bytes keep 50, then 27.
        const std::size_t kept = std::min(read.bytes, start.size() - done.starts);
        std::copy_n(block.data(), kept, start.data() + done.starts);
        done.starts += kept;
    }
    if (done.error = guard.Close(); done.error != 0) {
        return done;
    }
    content = hasher.Done();
    return done;
}

int ContentOf(const std::string& path, Content& content) {
    return ReadContent(path, content, {}).error;
}

std::optional<Content> ContentOf(const std::string& path) {
    Content content;
    return ContentOf(path, content) == 0 ? std::optional(content) : std::nullopt;
}

int EntryContentOf(const std::string& path, Content& content) {
    FileSystem& fs = Fs();
    std::string target;
    // An entry that is no link takes the same path as one that stopped being a link between the
    // two calls: both are read as files.
    const int error =
        fs.KindOf(path) == EntryKind::Link ? fs.ReadLink(path, target) : kNotALinkError;
    if (error == kNotALinkError) {
        return ContentOf(path, content);
    }
    if (error != 0) {
        return error;
    }
    const XXH128_hash_t hash = XXH3_128bits(target.data(), target.size());
    content = {kLinkSize, hash.high64, hash.low64};
    return 0;
}

std::optional<Content> EntryContentOf(const std::string& path) {
    Content content;
    return EntryContentOf(path, content) == 0 ? std::optional(content) : std::nullopt;
}

std::string ContentText(const Content& content) {
    return std::to_string(content.size) + ':' + Hex64(content.high) + Hex64(content.low);
}

std::optional<Content> ContentFromText(std::string_view text) {
    const auto colon = text.find(':');
    // Exactly 32 characters after the colon keep both 16-digit substr calls below within the text.
    if (colon == std::string_view::npos || text.size() - colon - 1 != 32) {
        return std::nullopt;
    }
    const auto size = Parse<std::int64_t>(text.substr(0, colon));
    const auto high = Parse<std::uint64_t>(text.substr(colon + 1, 16), 16);
    const auto low = Parse<std::uint64_t>(text.substr(colon + 17, 16), 16);
    // A negative size is refused unless it marks a link: "-2:" passes, "-1:" does not.
    if (!size || (*size < 0 && *size != kLinkSize) || !high || !low) {
        return std::nullopt;
    }
    return Content{*size, *high, *low};
}

} // namespace core
