#pragma once

// The value operations every record of the fixture model is made of, over the
// framework's stream wrappers. Readers do not test the stream between fields:
// after a short read every value reads as 0. Loops over counts read from a
// stream stop once it has failed, so no count reaches beyond the bytes present.

#include "CAF/String/CAFString.h"

#include <cstdint>

namespace CAF {
class InStream;
class OutStream;
} // namespace CAF

namespace lxe {
namespace record {

void WriteU32(CAF::OutStream& out, std::uint32_t value);
void WriteU16(CAF::OutStream& out, std::uint16_t value);
void WriteByte(CAF::OutStream& out, std::uint8_t value);
void WriteFlag(CAF::OutStream& out, bool value);
void WriteString(CAF::OutStream& out, CAF::String const& text);

std::uint32_t ReadU32(CAF::InStream& in);
std::uint16_t ReadU16(CAF::InStream& in);
// Any non-zero byte reads as true.
bool ReadFlag(CAF::InStream& in);
CAF::String ReadString(CAF::InStream& in);
void ReadBytes(CAF::InStream& in, void* data, unsigned int count);
bool Failed(CAF::InStream& in);

// An unreadable record: the framework's "Bad Version number" error.
[[noreturn]] void RefuseRecord();

} // namespace record
} // namespace lxe
