/*
 * Builds a tree in which each node's children are commands that its own command contains.
 * InsertNode descends into the first child that accepts the new command. Otherwise it adds the
 * command here and moves beneath it any existing children it contains. DumpTree writes the tree
 * with blank indentation, braces and CRLF line ends. IsSingleChainNode and ChainDepth describe the
 * tree's shape. The root holds no command and accepts everything.
 */
#include "KSFixtureLib/CefCommandTree.h"

#include "KSFixtureLib/CefChannelCommand.h"

#include <algorithm>
#include <ostream>

namespace lxe {

namespace {

// The command tree indents with blanks, unlike the fixture report's tabs.
void StreamBlanks(std::ostream& out, int count)
{
    for (int i = 0; i < count; ++i)
        out << ' ';
}

} // namespace

CommandTreeNode::CommandTreeNode(ChannelCommand const* command) : mCommand(command)
{
}

bool CommandTreeNode::InsertNode(ChannelCommand const* command)
{
    // The root's null command skips the test, so every command ends up somewhere in the tree.
    if (mCommand && !mCommand->Contains(*command))
        return false;
    // The first accepting child wins, so where two siblings overlap, the order of insertion
    // decides placement.
    for (auto const& child : mChildren) {
        if (child->InsertNode(command))
            return true;
    }
    auto node = std::make_unique<CommandTreeNode>(command);
    // stable_partition keeps the uncontained children in front in their old order. For example,
    // with children [A,B,C] and a new X that contains B and C, the node becomes [A, X{B,C}].
    auto const inside =
        std::stable_partition(mChildren.begin(), mChildren.end(), [command](auto const& child) {
            return !command->Contains(*child->mCommand);
        });
    for (auto moved = inside; moved != mChildren.end(); ++moved)
        node->AddChild(std::move(*moved));
    mChildren.erase(inside, mChildren.end());
    AddChild(std::move(node));
    return true;
}

void CommandTreeNode::AddChild(std::unique_ptr<CommandTreeNode> child)
{
    mChildren.push_back(std::move(child));
}

void CommandTreeNode::DumpTree(std::ostream& out) const
{
    int depth = 0;
    DumpTree(depth, out);
}

void CommandTreeNode::DumpTree(int& depth, std::ostream& out) const
{
    StreamBlanks(out, depth);
    out << (mCommand ? mCommand->GetCommandStr().toLatin1().constData() : "Root") << ":\r\n";
    if (mChildren.empty())
        return;
    // depth is shared by reference across the recursion, raised around the children and restored
    // afterwards.
    ++depth;
    StreamBlanks(out, depth);
    out << "{ \r\n";
    for (auto const& child : mChildren)
        child->DumpTree(depth, out);
    StreamBlanks(out, depth);
    out << "} \r\n";
    --depth;
}

bool CommandTreeNode::AreAllChildCommandsTheSame(ChannelFunctionCommandType& /*type*/) const
{
    return std::all_of(mChildren.begin(), mChildren.end(), [this](auto const& child) {
        return child->mCommand->GetType() == mChildren.front()->mCommand->GetType();
    });
}

bool CommandTreeNode::AreAllChildCommandsAreOfType(ChannelFunctionCommandType /*type*/) const
{
    return false;
}

bool CommandTreeNode::AreAllChildCommandsWheelModeCommands() const
{
    return false;
}

bool CommandTreeNode::IsSingleChainNode() const
{
    // A leaf counts as a chain.
    return mChildren.empty() || (mChildren.size() == 1 && mChildren.front()->IsSingleChainNode());
}

int CommandTreeNode::ChainDepth() const
{
    if (!IsSingleChainNode())
        return 0;
    // For example, for root→A→B the depths are B 1, A 2 and root 3; the root counts although it
    // holds no command.
    return 1 + (mChildren.empty() ? 0 : mChildren.front()->ChainDepth());
}

} // namespace lxe
