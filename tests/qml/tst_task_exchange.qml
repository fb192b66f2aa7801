import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

Item {
    id: top
    width: 1300
    height: 700

    Component {
        id: stackComponent
        StackView {
            anchors.fill: parent
        }
    }
    Component {
        id: pageComponent
        TasksPage {
        }
    }

    TestCase {
        id: testCase
        name: "TaskExchange"
        when: windowShown

        property StackView stack: null
        property var page: null

        function init() {
            verify(TestUtil.signIn(auth, TestUtil.uniqueName("exchange"), "password1"));
            taskService.filterName = "";
            taskService.filterActive = -1;
            taskService.filterLevel = -1;
            taskService.filterExpireFrom = "";
            taskService.filterExpireTo = "";
            stack = createTemporaryObject(stackComponent, top);
            stack.push(pageComponent, {
                    "stackView": stack
                }, StackView.Immediate);
            page = stack.currentItem;
            waitForRendering(page);
        }

        function cleanup() {
            auth.logout();
        }

        function part(name) {
            const item = TestUtil.findByName(page, name);
            verify(item, name);
            return item;
        }

        function seed(names) {
            for (const name of names)
                verify(taskService.createTask(name, "2099-01-01T10:00:00.000Z", false, 30, 0, ""));
            taskService.loadPage(1);
        }

        // Through the page: Export…, the scope, the save dialog at its default file.
        function exportThroughThePage(onlyMatching) {
            mouseClick(part("exportButton"));
            const scope = part("exportScopeDialog");
            tryCompare(scope, "opened", true);
            mouseClick(part(onlyMatching ? "exportMatching" : "exportAll"));
            scope.accept();
            const files = part("exportFileDialog");
            compare(files.selectedFile, taskExchange.defaultExportFile);
            compare(String(files.selectedFile).split("/").pop(), "dayledger-tasks.ics");
            files.accept();
            return waitForReport();
        }

        function importThroughThePage(file) {
            // Chosen before the dialog opens: an open dialog takes its own choice on accept.
            const files = part("importFileDialog");
            files.selectedFile = file;
            mouseClick(part("importButton"));
            tryCompare(files, "visible", true);
            files.accept();
            return waitForReport();
        }

        function waitForReport() {
            const report = part("exchangeReportDialog");
            tryCompare(report, "opened", true, 20000);
            verify(!taskExchange.busy);
            verify(!part("exchangeProgressDialog").visible);
            const text = part("exchangeReport").text;
            report.close();
            tryCompare(report, "visible", false);
            return text;
        }

        function test_exportThenImportIntoAnotherAccount() {
            seed(["call the bank", "call mum", "write"]);
            const exported = exportThroughThePage(false);
            verify(exported.startsWith("Exported 3 tasks"), exported);
            verify(taskExchange.succeeded);
            auth.logout();
            verify(TestUtil.signIn(auth, TestUtil.uniqueName("exchange_other"), "password1"));
            taskService.loadPage(1);
            compare(taskService.totalCount, 0);
            const imported = importThroughThePage(taskExchange.defaultExportFile);
            verify(imported.startsWith("Imported 3, updated 0, unchanged 0"), imported);
            compare(taskService.totalCount, 3);
            compare(taskModel.rowCountQml(), 3);

            // The same file again: nothing new.
            const again = importThroughThePage(taskExchange.defaultExportFile);
            verify(again.startsWith("Imported 0, updated 0, unchanged 3"), again);
            compare(taskService.totalCount, 3);
        }

        function test_exportOfTheCurrentSearchOnly() {
            seed(["call the bank", "call mum", "write"]);
            taskService.filterName = "call";
            const exported = exportThroughThePage(true);
            verify(exported.startsWith("Exported 2 tasks"), exported);
        }

        function test_fileThatIsNoCalendarIsRefused() {
            seed(["kept"]);
            const refused = importThroughThePage(Qt.resolvedUrl("tst_task_exchange.qml"));
            verify(refused.startsWith("Nothing was imported."), refused);
            verify(refused.indexOf("line 1") >= 0, refused);
            verify(!taskExchange.succeeded);
            compare(taskService.totalCount, 1);
        }

        function test_otherAppsFileWithItsReport() {
            const report = importThroughThePage(Qt.resolvedUrl("../data/ical/rfc5545-examples.ics"));
            verify(report.startsWith("Imported 3, updated 0, unchanged 0"), report);
            verify(report.indexOf("VEVENT (not a to-do): 1") >= 0, report);
            compare(taskService.totalCount, 3);
        }

        function test_keysDoNotReachTheListBehindTheReport() {
            seed(["only"]);
            const files = part("importFileDialog");
            files.selectedFile = Qt.resolvedUrl("../data/ical/rfc5545-examples.ics");
            mouseClick(part("importButton"));
            tryCompare(files, "visible", true);
            files.accept();
            const report = part("exchangeReportDialog");
            tryCompare(report, "opened", true, 20000);
            verify(page.overlayOpen);
            report.close();
            tryCompare(report, "visible", false);
            verify(!page.overlayOpen);
        }
    }
}
