import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

// The database file deleted under the running window: the first save that finds it gone is
// refused, the window says so, and a copy of what is open can be saved.
Item {
    id: top
    width: 1300
    height: 700

    Component {
        id: mainComponent
        Main {
        }
    }

    TestCase {
        id: testCase
        name: "FileRemoved"
        when: windowShown

        function test_said_and_a_copy_saved() {
            verify(TestUtil.signIn(auth, TestUtil.uniqueName("gone"), "password1"));
            verify(taskService.createTask("kept", "2099-01-01T10:00:00.000Z", false, 30, 0, ""));
            const win = createTemporaryObject(mainComponent, null);
            const notice = findChild(win, "fileRemovedNotice");
            verify(!notice.opened);
            verify(testDatabase.removeDatabaseFile());
            verify(!taskService.createTask("lost", "2099-01-01T10:00:00.000Z", false, 30, 0, ""));
            compare(taskService.lastError, "The database file was removed or replaced while Dayledger was running");
            tryCompare(notice, "opened", true);
            verify(findChild(win, "fileRemovedText").text.startsWith("The database file was removed or replaced while Dayledger was running. "));
            const files = findChild(win, "copyDialog");
            // Chosen before the dialog opens: an open dialog takes its own choice on accept.
            files.selectedFile = "file://" + dbPath + ".copy";
            mouseClick(findChild(win, "saveCopyButton"));
            tryCompare(files, "visible", true);
            files.accept();
            const outcome = findChild(win, "saveCopyOutcome");
            tryCompare(outcome, "text", "A copy of what is open was saved to " + dbPath + ".copy.");
            verify(outcome.visible);
        }
    }
}
