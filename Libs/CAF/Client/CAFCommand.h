#pragma once

// Client wrappers of commands. CAF::Command creates one command through the
// command class (0x80000013) and holds its reference; CAF::CommandGroup creates
// a group through the group class (0x80000014) and owns the CAF::Command
// objects added to it.

#include "CAF/Client/ICAFCommand.h"
#include "CAF/Client/key.h"
#include "CAF/String/CAFString.h"
#include "util/IndirectArray.h"

#include <cstdint>

namespace CAF {

class CommandEnabler;

class Command {
public:
    // Id 0 and the text as the menu path.
    explicit Command(const String& menuText);
    Command(std::uint32_t id, const String& menuPath, Key key = Key(), void* bitmap = nullptr,
            const String& toolBar1 = String(), const String& toolBar2 = String(),
            const String& toolTip = String(), const String& helpHint = String(),
            IUnknown* handlerObject = nullptr);
    // Commands are not made from resources: this leaves the command null.
    Command(std::uint32_t id, void* resource, const String& text, IUnknown* handlerObject);
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;
    virtual ~Command();

    // For the enable entry of a command that is always available.
    void Enable(CommandEnabler& enabler);

    // Null when the framework has no command class.
    ICAFCommand* Get() const { return mCommand; }

    // Null without a registered command class.
    static ICAFCommandClass* GetCommandClass();

private:
    ICAFCommand* mCommand = nullptr;
};

class CommandGroup {
public:
    CommandGroup(const _GUID* group, IUnknown* handlerObject, IUnknown* contextSource);
    CommandGroup(const CommandGroup&) = delete;
    CommandGroup& operator=(const CommandGroup&) = delete;
    ~CommandGroup();

    // Takes the command into the owning list and its ICAFCommand into the group.
    HRESULT Add(Command* command);

    ICAFCommandGroup* Get() const { return mGroup; }
    unsigned int GetCount() const { return mCommands.Count(); }
    Command* GetCommand(unsigned int i) const { return mCommands[i]; }

    static ICAFCommandGroupClass* GetCommandGroupClass();

private:
    ICAFCommandGroup* mGroup = nullptr;
    utl::IndirectArray<Command, utl::OwnsLifetimeManager<Command>> mCommands;
};

} // namespace CAF
