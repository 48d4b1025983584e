/*
 * Builds the class's editable copy and the copy's integrity verdict. It then hands the copy to the
 * thread that will use it.
 */
#include "source/EditableFixture.h"

#include "KSEngineBase/Fixture/FixtureClass.h"
#include "source/FeQtText.h"
#include "sys/StopWhen.h"

#include <QString>
#include <QThread>

namespace {

void NameUnnamedCells(Fe::Fixture& fixture)
{
    for (unsigned int m = 0; m < fixture.GetModeCount(); ++m) {
        Fe::Mode& mode = *fixture.GetMode(m);
        for (unsigned int c = 0; c < mode.GetCellCount(); ++c) {
            Fe::Cell& cell = *mode.GetCell(c);
            // Cells are numbered from 1, so the cell at position 0 with no name becomes "Cell 1".
            if (cell.mName.Len() == 0)
                cell.mName = Fe::ToCafString(QStringLiteral("Cell %1").arg(c + 1));
        }
    }
}

} // namespace

EditableFixture EditableFixture::Of(IFixtureClass* fixtureClass, QThread* home)
{
    EditableFixture made;
    made.fixtureClass = COMPtr<IFixtureClass>(fixtureClass);
    if (auto const* data = dynamic_cast<lxe::FixtureClass const*>(fixtureClass))
        made.fixture = std::make_unique<Fe::Fixture>(*data);
    else
        made.fixture = std::make_unique<Fe::Fixture>(std::string());
    // The stop check comes after the copy and before the naming and the check, so a stopped read
    // skips both.
    sys::ThrowIfStopAsked();
    NameUnnamedCells(*made.fixture);
    made.passes = made.fixture->IntegrityCheck();
    // moveToThread is called here, on the making thread that still owns the copy; the call is
    // skipped when that thread is already `home`.
    if (made.fixture->thread() != home)
        made.fixture->moveToThread(home);
    return made;
}
