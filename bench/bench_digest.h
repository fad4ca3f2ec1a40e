// A digest of the depths of a run's last step: two builds whose digests
// agree gave the same bits.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/model_state.h"

constexpr std::uint64_t digest_seed = 1469598103934665603ULL;

// h carried on over the bytes of values[1..n] (FNV-1a), so that a digest
// can run over several arrays.
inline std::uint64_t digest_add(std::uint64_t h, const double* values, int n)
{
    for (int i = 1; i <= n; ++i) {
        unsigned char b[sizeof(double)];
        std::memcpy(b, &values[i], sizeof b);
        for (const unsigned char c : b)
            h = (h ^ c) * 1099511628211ULL;
    }
    return h;
}

// FNV-1a over the bytes of values[1..n].
inline std::uint64_t digest_of(const double* values, int n)
{
    return digest_add(digest_seed, values, n);
}

// The depths of cells 1..n.
inline std::uint64_t depth_digest_of(const model_state& s)
{
    return digest_of(s.ov_depth.data(), s.num_cells);
}
