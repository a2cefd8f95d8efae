// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a file holds, in a few bytes: its size and a 128-bit hash of its bytes. Two states of a
// file are told apart by this, never by times or identities, which a copy keeps and a rewrite
// in place may set back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace core {

struct Content {
    std::int64_t size = 0;
    std::uint64_t high = 0;
    std::uint64_t low = 0;
    bool operator==(const Content&) const = default;
};

// What bytes handed over in pieces hold: a copy learns what it wrote as it writes it.
class ContentHasher {
public:
    ContentHasher();
    ~ContentHasher();
    ContentHasher(const ContentHasher&) = delete;
    ContentHasher& operator=(const ContentHasher&) = delete;
    void Add(const void* bytes, std::size_t count);
    Content Done() const;

private:
    struct State;
    std::unique_ptr<State> state_;
    std::int64_t size_ = 0;
};

// Reads the file in blocks, yielding to the window before each: 0 with what it holds, or the
// error number.
int ContentOf(const std::string& path, Content& content);
std::optional<Content> ContentOf(const std::string& path);

// The same read, keeping the file's first bytes in `start` on the way: one open where a caller
// needs both the header and what the whole file holds.
struct ContentRead {
    int error = 0;          // 0, or the error number of the step that failed
    bool opened = false;    // false: `error` says why the file did not open
    std::size_t starts = 0; // how many bytes of `start` the file filled
};
ContentRead ReadContent(const std::string& path, Content& content, std::span<unsigned char> start);

// A symbolic link is known by the path it holds, never by what it reaches: what the undo keeps
// and puts back of a link is the link itself. Its content has this size and that path's hash.
inline constexpr std::int64_t kLinkSize = -2;
inline bool IsLink(const Content& content) {
    return content.size == kLinkSize;
}
// What the entry at `path` holds as the undo knows it: a link by the path it holds, anything
// else as ContentOf reads it.
int EntryContentOf(const std::string& path, Content& content);
std::optional<Content> EntryContentOf(const std::string& path);

// "size:hash" in decimal and hexadecimal, and back; nothing when the text is not one.
std::string ContentText(const Content& content);
std::optional<Content> ContentFromText(std::string_view text);

} // namespace core
