// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace quellix::text {

// A password held in memory. Its bytes live in pages of their own, which a core dump leaves
// out (MADV_DONTDUMP) and which are kept out of swap where the system allows it (mlock), and
// they are wiped before those pages change hands or go back to the system. A copy is a secret
// of its own, in pages of its own. What is handed out (view(), c_str()) points into the pages:
// a copy of it taken elsewhere is no longer protected.
class SecretText {
public:
    SecretText() noexcept = default;
    explicit SecretText(std::string_view text);
    SecretText(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(const SecretText& other);
    SecretText& operator=(SecretText&& other) noexcept;
    // Copies `text` into pages of this secret's own.
    SecretText& operator=(std::string_view text);
    ~SecretText();

    std::string_view view() const noexcept { return {c_str(), size_}; }
    // Ended by a NUL, for a C library that takes a string.
    const char* c_str() const noexcept { return bytes_ != nullptr ? bytes_ : ""; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    // For a secret read a byte at a time, so that it never passes through another buffer.
    void push_back(char c);
    void pop_back() noexcept;
    // Wipes the bytes and gives the pages back.
    void clear() noexcept;

    friend bool operator==(const SecretText& a, const SecretText& b) noexcept { return a.view() == b.view(); }

private:
    // Room for at least `size` bytes and the NUL after them, the bytes so far moved over.
    void reserve(std::size_t size);

    char* bytes_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mapped_ = 0; // whole pages
};

// For the tests, which check that nothing of a secret is left in its pages: told of every
// secret's pages as they go back to the system, after they were wiped; nullptr stops it.
using ReleasedSecretPagesWatch = void (*)(const char* pages, std::size_t size);
void watchReleasedSecretPages(ReleasedSecretPagesWatch watch) noexcept;

} // namespace quellix::text
