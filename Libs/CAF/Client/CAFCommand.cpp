/*
 * Creates commands and command groups through class objects that the object factory finds by fixed
 * type ids. When a class is not registered, the constructor leaves the wrapped pointer null. A
 * Command releases its ICAFCommand when it is destroyed. A CommandGroup deletes its owned Commands
 * before it releases its group.
 */
#include "CAF/Client/CAFCommand.h"

#include "CAF/Client/CAFEventHandler.h"
#include "CAF/Client/ObjectFactoryAccess.h"

namespace CAF {

namespace {

using CommandClassAccessor =
    ObjectFactoryClassObjectAccessor<ICAFCommandClass, StaticTypeIdClass<0x80000013u>>;
using CommandGroupClassAccessor =
    ObjectFactoryClassObjectAccessor<ICAFCommandGroupClass, StaticTypeIdClass<0x80000014u>>;

// Hands the framework's create calls the string's char16_t units.
const char16_t* Units(const String& text)
{
    return text.Rep()->Units();
}

} // namespace

// ---- Command

Command::Command(const String& menuText) : Command(0, menuText)
{
}

Command::Command(std::uint32_t id, const String& menuPath, Key key, void* bitmap, const String& toolBar1,
                 const String& toolBar2, const String& toolTip, const String& helpHint,
                 IUnknown* handlerObject)
{
    // With no command class, mCommand stays null, so Get returns null and the destructor releases
    // nothing.
    if (ICAFCommandClass* commands = GetCommandClass()) {
        commands->Create(id,
                         Units(menuPath),
                         key.Pack(),
                         bitmap,
                         Units(toolBar1),
                         Units(toolBar2),
                         Units(toolTip),
                         Units(helpHint),
                         handlerObject,
                         &mCommand);
    }
}

Command::Command(std::uint32_t id, void* resource, const String& text, IUnknown* handlerObject)
{
    if (ICAFCommandClass* commands = GetCommandClass())
        commands->CreateFromResource(id, resource, Units(text), handlerObject, &mCommand);
}

Command::~Command()
{
    if (mCommand)
        mCommand->Release();
}

void Command::Enable(CommandEnabler& enabler)
{
    enabler.Enable(true);
}

ICAFCommandClass* Command::GetCommandClass()
{
    return CommandClassAccessor::Get();
}

// ---- CommandGroup

CommandGroup::CommandGroup(const _GUID* group, IUnknown* handlerObject, IUnknown* contextSource)
    : mCommands(0, 0, 8, true, true)
{
    if (ICAFCommandGroupClass* groups = GetCommandGroupClass())
        groups->Create(group, handlerObject, contextSource, &mGroup);
}

// The commands go first; the group's own references keep them until it goes.
CommandGroup::~CommandGroup()
{
    // Deleting the owned Commands releases each ICAFCommand before the group's own reference goes.
    mCommands.DeleteRange(0, mCommands.Count());
    mCommands.SetCount(0);
    if (mGroup)
        mGroup->Release();
}

HRESULT CommandGroup::Add(Command* command)
{
    // The command is owned from here even when the call returns E_FAIL, so the caller must not
    // delete it.
    mCommands.Add(command);
    // This is E_FAIL without a group or when the command was never created; nothing reaches the
    // group then.
    if (!mGroup || !command->Get())
        return E_FAIL;
    return mGroup->AddCommand(command->Get());
}

ICAFCommandGroupClass* CommandGroup::GetCommandGroupClass()
{
    return CommandGroupClassAccessor::Get();
}

} // namespace CAF
