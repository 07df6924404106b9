// Editing in the window's grid: the changed record is marked and Esc takes it back, a new run asks
// before an unwritten record would be lost, deleting asks first, and a picture loaded in the value
// viewer is written and described in the cell's tooltip.
#include "WindowFixture.h"

#include "database/BinaryValue.h"
#include "ui/BlobViewer.h"
#include "ui/DatasetGrid.h"
#include "ui/DatasetModel.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTest>

namespace {

// Each test starts connected to a fresh database whose table T holds rows 1 'one' and 2 'two',
// with "select * from T order by ID" shown in DBGrid1. Its columns are 0 ID, 1 NAME, 2 PIC (binary
// blob) and 3 TWICE (computed).
class GridEditing : public WindowFixture
{
protected:
    // The base fixture runs first because it builds the window, and connectTo and run need that
    // window.
    void SetUp() override
    {
        WindowFixture::SetUp();
        db = std::make_unique<TestSupport::TempDatabase>(
            QStringList{QStringLiteral("create table T (ID integer not null primary key, NAME varchar(10), "
                                       "PIC blob sub_type binary, TWICE computed by (ID * 2))"),
                        QStringLiteral("insert into T (ID, NAME) values (1, 'one')"),
                        QStringLiteral("insert into T (ID, NAME) values (2, 'two')")});
        connectTo(db->path());
        run(QStringLiteral("select * from T order by ID"));
        grid = child<DatasetGrid>("DBGrid1");
        model = grid->datasetModel();
    }
    // The window, with its connection to the file, is destroyed before the temporary database it
    // uses.
    void TearDown() override
    {
        window.reset();
        db.reset();
    }
    // Reads the display role, so a pending edit shows here before it is written.
    QString cell(int row, int column) const { return model->data(model->index(row, column)).toString(); }
    // The vertical header carries the record mark. U+270E marks a record whose change is not yet
    // written.
    QString rowMark(int row) const { return model->headerData(row, Qt::Vertical).toString(); }
    // Types into a cell as the cell's editor hands the text over.
    bool type(int row, int column, const QString &text)
    {
        grid->setCurrentIndex(model->index(row, column));
        return model->setData(model->index(row, column), text);
    }
    // Waits for the window's running command and then drains queued events, so a write started by
    // leaving a record has finished before the checks.
    void settle()
    {
        window->pockatNaPrikaz();
        QCoreApplication::processEvents();
    }

    // Held by pointer so SetUp can create it after the window exists and TearDown can drop it
    // after the window.
    std::unique_ptr<TestSupport::TempDatabase> db;
    // Both pointers belong to the window and are valid only while the window lives.
    DatasetGrid *grid = nullptr;
    DatasetModel *model = nullptr;
};

TEST_F(GridEditing, ChangedRecordIsMarkedEscTakesItBackLeavingItWritesIt)
{
    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(0, 3)) & Qt::ItemIsEditable) << "computed";
    EXPECT_FALSE(model->flags(model->index(0, 2)) & Qt::ItemIsEditable) << "a blob changes in its viewer";
    EXPECT_NE(
        model->headerData(3, Qt::Horizontal, Qt::ToolTipRole).toString().indexOf(QStringLiteral("COMPUTED")),
        -1);

    // The change stays in the model only: the cell shows "uno" and the record is marked until Esc
    // restores "one".
    ASSERT_TRUE(type(0, 1, QStringLiteral("uno")));
    EXPECT_EQ(cell(0, 1), QStringLiteral("uno"));
    EXPECT_EQ(rowMark(0), QStringLiteral("\u270E"));
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_EQ(cell(0, 1), QStringLiteral("one"));
    EXPECT_NE(rowMark(0), QStringLiteral("\u270E"));

    ASSERT_TRUE(type(0, 1, QStringLiteral("uno")));
    // Moving to another record is what writes the changed one. queryRows then reads it back
    // through its own connection.
    grid->setCurrentIndex(model->index(1, 1));
    settle();
    EXPECT_NE(rowMark(0), QStringLiteral("\u270E"));
    EXPECT_EQ(TestSupport::queryRows(db->path(), QStringLiteral("select NAME from T where ID = 1")),
              QList<QStringList>{{"uno"}});
    EXPECT_TRUE(action("Akce_SpustitSQL")->isEnabled()) << "the window is ready again after the write";
    EXPECT_NE(log().indexOf(QStringLiteral("Změny z mřížky v tabulce T: upraveno 1")), -1);
}

// The first answer, Cancel, must keep both the result and the unwritten "dos". The second answer,
// Yes, writes it before the statement runs again.
TEST_F(GridEditing, NewRunAsksBeforeAnUnwrittenRecordWouldBeLost)
{
    ASSERT_TRUE(type(1, 1, QStringLiteral("dos")));
    const int asked = int(prompts.messages.size());
    prompts.answerMessage(Prompts::Cancel);
    action("Akce_SpustitSQL")->trigger();
    settle();
    ASSERT_EQ(int(prompts.messages.size()), asked + 1);
    EXPECT_TRUE(prompts.messages.back().saveDiscardCancel);
    EXPECT_EQ(cell(1, 1), QStringLiteral("dos")) << "cancel keeps the result and the change";

    prompts.answerMessage(Prompts::Yes);
    action("Akce_SpustitSQL")->trigger();
    settle();
    EXPECT_EQ(TestSupport::queryRows(db->path(), QStringLiteral("select NAME from T where ID = 2")),
              QList<QStringList>{{"dos"}});
    EXPECT_EQ(cell(1, 1), QStringLiteral("dos")) << "the statement ran again and shows the stored value";
}

// With No nothing is deleted. With Yes the current record, ID 1, goes, so only ID 2 stays in the
// table.
TEST_F(GridEditing, DeleteAsksFirst)
{
    EXPECT_EQ(action("Akce_SmazatZaznamy")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    grid->setCurrentIndex(model->index(0, 0));
    prompts.answerMessage(Prompts::No);
    action("Akce_SmazatZaznamy")->trigger();
    settle();
    EXPECT_EQ(model->rowCount(), 2);
    prompts.answerMessage(Prompts::Yes);
    action("Akce_SmazatZaznamy")->trigger();
    settle();
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(TestSupport::queryRows(db->path(), QStringLiteral("select ID from T")),
              QList<QStringList>{{"2"}});
}

TEST_F(GridEditing, PictureLoadedInTheViewerIsWrittenAndDescribed)
{
    // A 12×9 PNG is saved, and its exact bytes are kept to compare with the tooltip text and with
    // what reaches the database.
    QImage image(12, 9, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString file = programFolder.filePath(QStringLiteral("pic.png"));
    ASSERT_TRUE(image.save(file, "PNG"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray png = f.readAll();

    prompts.chooseFile(file);
    // The stub takes the file queued by chooseFile when the viewer loads, then accepts the dialog
    // as the user would.
    prompts.handleDialog([](QDialog &dialog) {
        auto *viewer = qobject_cast<BlobViewer *>(&dialog);
        EXPECT_NE(viewer, nullptr);
        if (viewer)
            viewer->loadFromFile();
        return int(QDialog::Accepted);
    });
    grid->setCurrentIndex(model->index(0, 2));
    // Double-clicking the blob cell opens the viewer, because the cell itself is not editable.
    emit grid->doubleClicked(model->index(0, 2));
    EXPECT_EQ(rowMark(0), QStringLiteral("\u270E"));
    grid->setCurrentIndex(model->index(1, 2));
    settle();
    EXPECT_EQ(model->data(model->index(0, 2), Qt::ToolTipRole).toString(), BinaryValue::describe(png));
    EXPECT_NE(model->data(model->index(0, 2), Qt::ToolTipRole).toString().indexOf(QStringLiteral("PNG")), -1);

    // After disconnecting, a separate connection reads the blob, so the check sees only committed
    // data.
    window->findChild<QAction *>(QStringLiteral("Akce_OdpojitDatabazi"))->trigger();
    Connection other;
    TestSupport::configure(other, db->path());
    other.open();
    Query back(other);
    back.setSql(QStringLiteral("select PIC from T where ID = 1"));
    back.open();
    EXPECT_EQ(back.value(0, 0).bytes, png);
}

} // namespace
