// Decoder of "emjc" glyph images: LZFSE-compressed alpha and colour-difference planes.
#pragma once

#include <cstddef>
#include <cstdint>

uint16_t emjc_width(const uint8_t* image, size_t length);
uint16_t emjc_height(const uint8_t* image, size_t length);
// The bytes the decoder's working data takes for the image.
size_t emjc_decode_buffer_size(const uint8_t* image);
// Fills 4 × width × height output bytes; 0 on success, -1 for a wrong magic or a payload of the
// wrong size (the output is then untouched). `extra` is not used.
int emjc_decode_buffer(uint8_t* output, const uint8_t* image, size_t length, void* extra);

// The signed difference of a difference byte whose magnitude gets the high bits already stored.
int32_t convert_to_difference(int32_t byte, int32_t high);
int32_t filter4_value(int32_t left, int32_t up);
