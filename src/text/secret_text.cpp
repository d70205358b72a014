// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/secret_text.h"

#include <atomic>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>

namespace quellix::text {
namespace {

// Keeps secret bytes in anonymous mappings of whole pages instead of on the heap. Bytes enter
// through reserve, which maps larger pages when needed, copies the old bytes over and hands the
// old pages to releaseSecretPages; clear, and with it the destructor and move assignment, ends
// there too. Pages are wiped first, then shown to the watch held here, then unmapped.
std::atomic<ReleasedSecretPagesWatch> releaseWatch{nullptr};

// Rounds up: with 4096-byte pages, 1 gives 4096 and 4097 gives 8192.
std::size_t wholePages(std::size_t bytes)
{
    static const std::size_t pageSize = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + pageSize - 1) / pageSize * pageSize;
}

char* mapSecretPages(std::size_t size)
{
    void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    // Without this the pages would be in a core dump of the program; a system that cannot
    // leave them out gets no secret from us.
    if (::madvise(pages, size, MADV_DONTDUMP) != 0) {
        ::munmap(pages, size);
        throw std::bad_alloc();
    }
    // Out of swap where the limit of locked memory allows it; a system that does not allow it
    // still keeps the pages out of core dumps.
    (void)::mlock(pages, size);
    return static_cast<char*>(pages);
}

void releaseSecretPages(char* pages, std::size_t size) noexcept
{
    if (pages == nullptr)
        return;
    ::explicit_bzero(pages, size);
    // Loaded once, so a watch taken away by another thread cannot become null between the test and
    // the call.
    if (const ReleasedSecretPagesWatch watch = releaseWatch.load())
        watch(pages, size);
    ::munlock(pages, size);
    ::munmap(pages, size);
}

} // namespace

SecretText::SecretText(std::string_view text)
{
    if (text.empty())
        return;
    reserve(text.size());
    std::memcpy(bytes_, text.data(), text.size());
    size_ = text.size();
}

SecretText::SecretText(const SecretText& other) : SecretText(other.view()) {}

SecretText::SecretText(SecretText&& other) noexcept
    : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, 0))
{
}

SecretText& SecretText::operator=(const SecretText& other)
{
    // The copy is made before the old pages are released, so a failed mapping leaves this secret
    // unchanged.
    if (this != &other)
        *this = SecretText(other);
    return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept
{
    if (this != &other) {
        clear();
        bytes_ = std::exchange(other.bytes_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
}

SecretText& SecretText::operator=(std::string_view text)
{
    // The temporary copies `text` first, so `text` may be a view into this same secret.
    return *this = SecretText(text);
}

SecretText::~SecretText()
{
    clear();
}

void SecretText::reserve(std::size_t size)
{
    // Equal is not enough, as the NUL needs a byte too: 4096 mapped bytes hold at most 4095 of the
    // secret.
    if (size < mapped_)
        return;
    const std::size_t mapped = wholePages(size + 1);
    char* bytes = mapSecretPages(mapped);
    if (size_ != 0)
        std::memcpy(bytes, bytes_, size_);
    // Released only now: the mapping above may throw, and the copy reads from these pages.
    releaseSecretPages(bytes_, mapped_);
    bytes_ = bytes;
    mapped_ = mapped;
}

void SecretText::push_back(char c)
{
    reserve(size_ + 1);
    // No NUL is written: fresh pages are zero, and pop_back zeroes what it drops.
    bytes_[size_++] = c;
}

void SecretText::pop_back() noexcept
{
    if (size_ != 0)
        bytes_[--size_] = '\0';
}

void SecretText::clear() noexcept
{
    releaseSecretPages(bytes_, mapped_);
    bytes_ = nullptr;
    size_ = 0;
    mapped_ = 0;
}

void watchReleasedSecretPages(ReleasedSecretPagesWatch watch) noexcept
{
    releaseWatch.store(watch);
}

} // namespace quellix::text
