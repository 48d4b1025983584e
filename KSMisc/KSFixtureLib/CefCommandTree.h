#pragma once

// A diagnostic tree of a channel's commands ordered by range containment,
// with a text dump. No conversion step relies on it. Nodes own their
// children, never their commands.

#include "KSEngineBase/Fixture/ChannelFunctionCommandType.h"

#include <iosfwd>
#include <memory>
#include <vector>

namespace lxe {

class ChannelCommand;

class CommandTreeNode {
public:
    // The root has no command.
    explicit CommandTreeNode(ChannelCommand const* command = nullptr);

    // False when this node's command does not contain the new one.
    bool InsertNode(ChannelCommand const* command);
    void AddChild(std::unique_ptr<CommandTreeNode> child);

    void DumpTree(std::ostream& out) const;
    void DumpTree(int& depth, std::ostream& out) const;

    bool AreAllChildCommandsTheSame(ChannelFunctionCommandType& type) const;
    bool AreAllChildCommandsAreOfType(ChannelFunctionCommandType type) const;
    bool AreAllChildCommandsWheelModeCommands() const;
    bool IsSingleChainNode() const;
    // Nodes on the chain from here down; 0 when this is no single chain.
    int ChainDepth() const;

    std::size_t GetChildCount() const { return mChildren.size(); }
    CommandTreeNode const& GetChild(std::size_t position) const { return *mChildren[position]; }
    ChannelCommand const* GetCommand() const { return mCommand; }

private:
    std::vector<std::unique_ptr<CommandTreeNode>> mChildren;
    ChannelCommand const* mCommand;
};

} // namespace lxe
