#pragma once

// INI text: a line reader with a virtual handler, the INI line classifier on top
// of it, and an in-memory document of named sections that reads and writes itself.

#include <iosfwd>
#include <map>
#include <memory>
#include <string>

namespace utl::parse {

// Thrown at a section header without ']' or a key-value line without '='.
class XIniError {};

// One section: key -> value, ordered by byte comparison of the keys.
class IniSection {
public:
    // Writes "key = value" lines and the closing empty line, all ended by CR LF.
    std::ostream& Stream(std::ostream& out) const;

    std::map<std::string, std::string> mValues;
};

// A whole document: one owned section per name, ordered by byte comparison.
class IniOptions {
public:
    IniOptions() = default;

    // Reads the stream into this document; throws XIniError at an unreadable line,
    // keeping what was read before it.
    std::istream& Parse(std::istream& in);

    // A section already present under the name is replaced by an empty one.
    IniSection* AddSection(const std::string& name);
    IniSection* GetSection(const std::string& name) const;

    std::ostream& Stream(std::ostream& out) const;

    std::map<std::string, std::unique_ptr<IniSection>> mSections;
};

// Hands every line of a stream to OnNewLine; a last line without a line feed counts.
class LineReader {
public:
    std::istream& Parse(std::istream& in);

protected:
    ~LineReader() = default;
    virtual void OnNewLine(const std::string& line) = 0;
};

// Classifies each line as empty, comment, section header or key-value pair.
class IniStreamReader : public LineReader {
protected:
    ~IniStreamReader() = default;
    void OnNewLine(const std::string& line) override;
    virtual void OnNewSection(const std::string& name) = 0;
    virtual void OnNewKeyValue(const std::string& key, const std::string& value) = 0;
};

// Fills an IniOptions document from the classified lines.
class IniOptionsReader : public IniStreamReader {
public:
    explicit IniOptionsReader(IniOptions& options) : mOptions(&options) {}

protected:
    void OnNewSection(const std::string& name) override;
    // A key before any section header has no section to go into and is ignored:
    // refusing it would make the trace system discard the user's whole file.
    void OnNewKeyValue(const std::string& key, const std::string& value) override;

private:
    IniSection* mCurrentSection = nullptr;
    IniOptions* mOptions;
};

} // namespace utl::parse
