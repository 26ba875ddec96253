#pragma once
// The four library matrices, made and freed by the colour-space step of the init list.
namespace media::impl {
void InitYuvRgbMatrices();
void TermYuvRgbMatrices();
}  // namespace media::impl
