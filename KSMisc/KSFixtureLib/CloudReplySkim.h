#pragma once

// What the kept ends of a skimmed fixture reply show of the one record it is
// to hold: a reply of one record read past the cap keeps only its first and
// last bytes (CloudReplyWatch::AttachSkimming). The text is read as the
// reply's JSON, {"data":[{...}]}, with the part not kept allowed only inside
// the record's "Definition" string: a reply that is large anywhere else (a
// server padding it, or sending more than the record) shows no definition.

#include "KSFixtureLib/CloudReply.h"

#include <QtGlobal>

#include <map>
#include <string>

namespace lxe {

struct SkimmedRecord {
    // The record's string members other than its definition, escapes read,
    // each cut at 256 bytes; those whose ends were not kept are missing.
    std::map<std::string, std::string> fields;
    // The definition's length in the whole body, -1 when the reply does not
    // read as one record whose definition holds the part not kept.
    qint64 definitionBytes = -1;

    // The member's text, "?" when it is missing.
    std::string Field(const char* key) const;
};

// Reads the members of the first record the kept text shows; the definition
// only when the text reads as one record whose definition holds the part
// not kept (or, when all was kept, as one record with a definition).
SkimmedRecord ReadSkimmedRecord(const CloudReply& reply);

} // namespace lxe
