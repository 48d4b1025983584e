#include "json++/Escape.h"

#include <cstdio>

namespace jsonxx {
namespace detail {
namespace {

// One entry per byte: its escape, or an empty text for a byte copied as is.
class EscapeTable {
public:
    EscapeTable()
    {
        for (int byte = 0; byte < 32; ++byte)
            std::snprintf(mEscapes[byte], sizeof mEscapes[byte], "\\u%04x", byte);
        Set('"', "\\\"");
        Set('\\', "\\\\");
        Set('/', "\\/");
        Set('\b', "\\b");
        Set('\f', "\\f");
        Set('\n', "\\n");
        Set('\r', "\\r");
        Set('\t', "\\t");
    }

    // Built by the first caller under the runtime's guard for statics, so
    // writers on several threads never see it half filled.
    static const EscapeTable& Instance()
    {
        static const EscapeTable sTable;
        return sTable;
    }

    const char* escape(unsigned char byte) const { return mEscapes[byte]; }

private:
    void Set(unsigned char byte, const char* escape)
    {
        std::snprintf(mEscapes[byte], sizeof mEscapes[byte], "%s", escape);
    }

    char mEscapes[256][8] = {};
};

} // namespace

void AppendEscaped(std::string& out, const std::string& text)
{
    const EscapeTable& table = EscapeTable::Instance();
    size_t plain = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char* escape = table.escape(static_cast<unsigned char>(text[i]));
        if (escape[0] == '\0')
            continue;
        out.append(text, plain, i - plain);
        out += escape;
        plain = i + 1;
    }
    out.append(text, plain, std::string::npos);
}

char* WriteEscaped(char* out, const char* text, std::size_t size)
{
    const EscapeTable& table = EscapeTable::Instance();
    for (std::size_t i = 0; i < size; ++i) {
        const char* escape = table.escape(static_cast<unsigned char>(text[i]));
        if (escape[0] == '\0') {
            *out++ = text[i];
            continue;
        }
        while (*escape != '\0')
            *out++ = *escape++;
    }
    return out;
}

} // namespace detail
} // namespace jsonxx
