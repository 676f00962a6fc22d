// Byte stream for the sound chip's saved state: one walk over the chip serves measuring,
// writing and reading. Integers are stored little-endian; a read past the end marks the stream
// failed and leaves the field unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct YmfStream {
    uint8_t* out;      // write mode when set
    const uint8_t* in; // read mode when set
    size_t size;       // bytes available to read
    size_t pos;        // bytes walked so far
    bool failed;
};

inline YmfStream ymf_stream_measure() {
    return YmfStream{nullptr, nullptr, 0, 0, false};
}
inline YmfStream ymf_stream_writer(uint8_t* buf) {
    return YmfStream{buf, nullptr, 0, 0, false};
}
inline YmfStream ymf_stream_reader(const uint8_t* data, size_t size) {
    return YmfStream{nullptr, data, size, 0, false};
}

template <typename T> inline void ymf_field(YmfStream& s, T& value) {
    static_assert(std::is_integral_v<T>, "only integer fields are saved");
    using U = std::make_unsigned_t<std::conditional_t<std::is_same_v<T, bool>, uint8_t, T>>;
    constexpr size_t n = sizeof(U);
    if (s.in) {
        if (s.failed || s.size - s.pos < n || s.pos > s.size) {
            s.failed = true;
            return;
        }
        U v = 0;
        for (size_t i = 0; i < n; i++)
            v = static_cast<U>(v | (static_cast<U>(s.in[s.pos + i]) << (8 * i)));
        if constexpr (std::is_same_v<T, bool>)
            value = v != 0;
        else
            value = static_cast<T>(v);
    } else if (s.out) {
        U v = static_cast<U>(value);
        for (size_t i = 0; i < n; i++)
            s.out[s.pos + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    s.pos += n;
}

template <typename T, size_t N> inline void ymf_array(YmfStream& s, T (&values)[N]) {
    for (size_t i = 0; i < N; i++)
        ymf_field(s, values[i]);
}
