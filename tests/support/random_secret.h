// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "text/secret_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>

namespace quellix::test {

// A password of `length` random letters that never passes through another buffer of this
// process, so that finding it in memory (see process_mappings.h) means a copy the code under
// test made. Shorter when /dev/urandom cannot be read.
inline text::SecretText randomSecret(std::size_t length)
{
    text::SecretText secret;
    const int random = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    for (std::size_t n = 0; n < length && random >= 0; ++n) {
        unsigned char byte = 0;
        if (::read(random, &byte, 1) == 1)
            secret.push_back(static_cast<char>('a' + byte % 26));
    }
    if (random >= 0)
        ::close(random);
    return secret;
}

} // namespace quellix::test
