/*
 * Checks the undo history in Executor through a subclass whose hooks write to the same log as the
 * fake actions, so each test can compare the exact order of Do, Undo and hook calls. Execute runs
 * the first-action hook when it is armed, then runs the action, and records it unless Do answers
 * S_FALSE. A recorded action marks the owner dirty and also updates the views, unless Do reported
 * no visible change. Undo and ReDo move the position within the recorded list, and executing while
 * actions are undone drops that redo tail. Reference counts on the stack-held actions show which
 * ones the history still holds.
 */
#include "CAF/CAFCore/undohistory.h"

#include "CAF/Client/cafdiagnostics.h"
#include "CAF/String/CAFString.h"
#include "Support/FrameworkTestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Records what the history does with it; Do answers `result` and sets the changed flag to `changes`.
class FakeAction : public ks::test::StackObject<IAction> {
public:
    FakeAction(std::string name, std::vector<std::string>* log, HRESULT answer = S_OK, short changes = -1)
        : result(answer), mName(std::move(name)), mLog(log), mChanges(changes)
    {
    }

    // The changed flag is written before returning, whatever result is.
    HRESULT Do(short* changed) override
    {
        mLog->push_back("do " + mName);
        if (onDo)
            onDo();
        *changed = mChanges;
        return result;
    }
    // Undo always succeeds and reports the same changed flag as Do.
    HRESULT Undo(short* changed) override
    {
        mLog->push_back("undo " + mName);
        *changed = mChanges;
        return S_OK;
    }
    HRESULT GetDescription(ICAFString** text) override
    {
        CAF::String(mName.c_str()).GetADIStringI(text);
        return S_OK;
    }
    HRESULT GetMemoryUsed(unsigned int* bytes) override
    {
        *bytes = 0;
        return S_OK;
    }
    HRESULT GetDebugDescription(ICAFString** text) override { return GetDescription(text); }

    // Runs inside Do, after logging and before the flag is set, so a test can act on the history
    // while an action is running.
    std::function<void()> onDo;
    HRESULT result;

private:
    std::string mName;
    std::vector<std::string>* mLog;
    short mChanges;
};

// An undo history whose hooks write to the same log as the actions.
class History : public CAFCore::Executor {
public:
    explicit History(std::vector<std::string>* log) : mLog(log) {}

    HRESULT QueryInterface(const _GUID&, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The fixed counts suit a history that lives on the stack and is never freed through Release.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

protected:
    void UpDateViews() override { mLog->push_back("views"); }
    void OnFirstAction() override { mLog->push_back("first"); }
    void DoSetDirty(bool dirty) override { mLog->push_back(dirty ? "dirty" : "clean"); }

private:
    std::vector<std::string>* mLog;
};

using Log = std::vector<std::string>;

// The member pointer lets one helper check both the undo and the redo description.
std::string Description(HRESULT (IUndoHistory::*get)(ICAFString**), IUndoHistory& history, HRESULT want)
{
    // Starts non-null, so "<null>" can only come from the getter clearing the pointer.
    ICAFString* text = reinterpret_cast<ICAFString*>(&history);
    EXPECT_EQ((history.*get)(&text), want);
    return text ? CAF::AdoptString(text).c_str() : "<null>";
}

TEST(ExecutorTest, AnActionThatTookEffectIsRecordedAndTheOwnerTold)
{
    Log log;
    FakeAction a("Set Pan", &log);
    {
        History history(&log);
        // Execute answers S_FALSE even when the action took effect.
        EXPECT_EQ(history.Execute(&a), S_FALSE);
        EXPECT_EQ(log, (Log{"first", "do Set Pan", "dirty", "views"}));
        EXPECT_EQ(history.GetCount(), 1u);
        EXPECT_EQ(history.GetPosition(), 1u);
        EXPECT_EQ(history.CanUnDo(), S_OK);
        EXPECT_EQ(history.CanReDo(), S_FALSE);
        EXPECT_EQ(Description(&IUndoHistory::GetUndoDescription, history, S_OK), "Set Pan");
        // The history holds the recorded action until it is destroyed at the end of this block.
        EXPECT_EQ(a.Refs(), 1);
    }
    EXPECT_EQ(a.Refs(), 0);
}

TEST(ExecutorTest, WhatDoAnswersDecidesWhetherTheActionIsRecorded)
{
    struct Case {
        const char* name;
        HRESULT result;
        short changes;
        Log want;
        std::uint32_t count;
    };
    // A changed flag of 0 keeps "dirty" but skips "views". Only S_FALSE leaves the action
    // unrecorded, unheld and the owner clean; E_FAIL and 2 are handled like S_OK.
    const Case kCases[] = {
        {"done, something changed", S_OK, -1, {"first", "do A", "dirty", "views"}, 1},
        {"done, nothing visible changed", S_OK, 0, {"first", "do A", "dirty"}, 1},
        {"not done", S_FALSE, -1, {"first", "do A"}, 0},
        {"a failure is recorded like a success", E_FAIL, -1, {"first", "do A", "dirty", "views"}, 1},
        {"any other answer too", 2, -1, {"first", "do A", "dirty", "views"}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Log log;
        FakeAction a("A", &log, c.result, c.changes);
        History history(&log);
        EXPECT_EQ(history.Execute(&a), S_FALSE);
        EXPECT_EQ(log, c.want);
        EXPECT_EQ(history.GetCount(), c.count);
        EXPECT_EQ(a.Refs(), static_cast<int>(c.count));
    }
}

TEST(ExecutorTest, ExecutingAfterUndoDropsTheRedoTail)
{
    Log log;
    FakeAction a1("1", &log), a2("2", &log), a3("3", &log), a4("4", &log);
    History history(&log);
    for (FakeAction* a : {&a1, &a2, &a3})
        history.Execute(a);
    history.Undo();
    history.Undo();
    EXPECT_EQ(history.GetPosition(), 1u);
    // After the clear no "first" appears, because the hook already ran for a1.
    log.clear();
    history.Execute(&a4);
    EXPECT_EQ(log, (Log{"do 4", "dirty", "views"}));
    EXPECT_EQ(a2.Refs(), 0);
    // a2 and a3 formed the redo tail and are released.
    EXPECT_EQ(a3.Refs(), 0);
    EXPECT_EQ(history.GetCount(), 2u);
    EXPECT_EQ(history.GetPosition(), 2u);
    EXPECT_EQ(history.CanReDo(), S_FALSE);
    EXPECT_EQ(Description(&IUndoHistory::GetUndoDescription, history, S_OK), "4");
    history.Undo();
    // The recorded list is now 1 then 4.
    EXPECT_EQ(Description(&IUndoHistory::GetUndoDescription, history, S_OK), "1");
}

TEST(ExecutorTest, AnActionThatDidNothingKeepsTheRedoTail)
{
    Log log;
    FakeAction a1("1", &log), a2("2", &log), a3("3", &log), a4("4", &log, S_FALSE);
    History history(&log);
    for (FakeAction* a : {&a1, &a2, &a3})
        history.Execute(a);
    history.Undo();
    history.Undo();
    // a4 answers S_FALSE, so nothing is recorded and the redo tail of 2 and 3 is kept.
    history.Execute(&a4);
    EXPECT_EQ(history.GetCount(), 3u);
    EXPECT_EQ(history.GetPosition(), 1u);
    EXPECT_EQ(history.CanReDo(), S_OK);
    EXPECT_EQ(Description(&IUndoHistory::GetReDoDescription, history, S_OK), "2");
    EXPECT_EQ(a4.Refs(), 0);
    EXPECT_EQ(history.Undo(), S_OK);
    EXPECT_EQ(history.GetPosition(), 0u);
}

TEST(ExecutorTest, UndoAndRedoAtTheEndsAreRefused)
{
    Log log;
    FakeAction a("A", &log);
    History history(&log);
    // In an empty history both directions are refused.
    EXPECT_EQ(history.Undo(), E_FAIL);
    EXPECT_EQ(history.ReDo(), E_FAIL);
    // With nothing to describe, the getter answers S_FALSE and clears the pointer.
    EXPECT_EQ(Description(&IUndoHistory::GetUndoDescription, history, S_FALSE), "<null>");
    EXPECT_EQ(Description(&IUndoHistory::GetReDoDescription, history, S_FALSE), "<null>");
    history.Execute(&a);
    EXPECT_EQ(history.ReDo(), E_FAIL);
    EXPECT_EQ(Description(&IUndoHistory::GetReDoDescription, history, S_FALSE), "<null>");
}

TEST(ExecutorTest, OnlyRedoMarksTheOwnerDirty)
{
    Log log;
    FakeAction a("A", &log);
    History history(&log);
    history.Execute(&a);
    log.clear();
    EXPECT_EQ(history.Undo(), S_OK);
    // Undo updates the views but does not mark the owner dirty.
    EXPECT_EQ(log, (Log{"undo A", "views"}));
    log.clear();
    EXPECT_EQ(history.ReDo(), S_OK);
    // ReDo runs Do again and marks the owner dirty.
    EXPECT_EQ(log, (Log{"do A", "dirty", "views"}));
    EXPECT_EQ(history.GetPosition(), 1u);
}

TEST(ExecutorTest, RedoMovesOnWhateverTheActionAnswers)
{
    Log log;
    FakeAction a("A", &log);
    History history(&log);
    history.Execute(&a);
    history.Undo();
    // The recorded action now refuses; redo still counts it as done.
    a.result = S_FALSE;
    // Even though Do now answers S_FALSE, the redo moves the position to 1.
    EXPECT_EQ(history.ReDo(), S_OK);
    EXPECT_EQ(history.GetPosition(), 1u);
}

TEST(ExecutorTest, TheFirstActionHookRunsOnceBeforeTheActionUntilAskedAgain)
{
    struct Case {
        const char* name;
        std::function<void(History&, FakeAction&)> script;
        int firsts;
    };
    const Case kCases[] = {
        {"two executions",
         [](History& h, FakeAction& a) {
             h.Execute(&a);
             h.Execute(&a);
         },
         1},
        {"also when the first action does nothing",
         [](History& h, FakeAction&) {
             std::vector<std::string> ignored;
             FakeAction nothing("N", &ignored, S_FALSE);
             h.Execute(&nothing);
             // nothing logs elsewhere, yet executing it still uses up the first-action hook.
             h.Execute(&nothing);
         },
         1},
        {"asked again",
         [](History& h, FakeAction& a) {
             h.Execute(&a);
             // Setting the flag to 1 arms the hook again.
             h.SetIsFirstAction(1);
             h.Execute(&a);
         },
         2},
        {"switched off before the first",
         [](History& h, FakeAction& a) {
             h.SetIsFirstAction(0);
             h.Execute(&a);
         },
         0},
        {"kept by clearing the history",
         [](History& h, FakeAction& a) {
             h.SetIsFirstAction(0);
             // Clearing the history does not arm the hook again.
             h.ClearUndoHistory();
             h.Execute(&a);
         },
         0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Log log;
        FakeAction a("A", &log);
        History history(&log);
        c.script(history, a);
        EXPECT_EQ(std::count(log.begin(), log.end(), "first"), c.firsts);
        if (c.firsts > 0) {
            // The hook writes its entry before the action's Do does.
            EXPECT_EQ(log.front(), "first");
        }
    }
}

TEST(ExecutorTest, ClearingReleasesEveryAction)
{
    Log log;
    FakeAction a1("1", &log), a2("2", &log);
    History history(&log);
    history.Execute(&a1);
    history.Execute(&a2);
    history.Undo();
    // a2 sat in the redo tail and is released as well.
    EXPECT_EQ(history.ClearUndoHistory(), S_OK);
    EXPECT_EQ(a1.Refs(), 0);
    EXPECT_EQ(a2.Refs(), 0);
    EXPECT_EQ(history.GetPosition(), 0u);
    EXPECT_EQ(history.CanUnDo(), S_FALSE);
    EXPECT_EQ(history.CanReDo(), S_FALSE);
}

TEST(ExecutorTest, AnActionCannotUndoItsOwnHistoryWhileItRuns)
{
    Log log;
    FakeAction first("1", &log);
    FakeAction a("A", &log);
    History history(&log);
    history.Execute(&first);
    HRESULT undo = S_OK;
    HRESULT canUndo = S_OK;
    std::string description;
    a.onDo = [&] {
        // While Do runs, the history refuses to undo, even though first is already recorded.
        undo = history.Undo();
        canUndo = history.CanUnDo();
        description = Description(&IUndoHistory::GetUndoDescription, history, S_FALSE);
    };
    history.Execute(&a);
    EXPECT_EQ(undo, E_FAIL);
    EXPECT_EQ(canUndo, S_FALSE);
    EXPECT_EQ(description, "<null>");
    EXPECT_EQ(history.GetCount(), 2u);
    // Once Execute returns, both actions are recorded and undo is allowed again.
    EXPECT_EQ(history.CanUnDo(), S_OK);
}

TEST(ExecutorTest, ExecutingWritesTheBootLogLine)
{
    Log log;
    FakeAction a("Set Tilt", &log);
    History history(&log);
    history.Execute(&a);
    // Execute traces "Executing " followed by the action's description.
    EXPECT_EQ(std::string(CAFDiags::GetTrace()), "Executing Set Tilt");
}

TEST(ExecutorDeathTest, ExecutingNothingStops)
{
    Log log;
    History history(&log);
    // The pattern matches "a" only as a whole word in the death message.
    EXPECT_DEATH(history.Execute(nullptr), "\\ba\\b");
}

} // namespace
