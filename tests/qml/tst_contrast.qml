import QtQuick
import QtQuick.Controls
import QtTest
import OrvaneQml
import "TestUtil.js" as TestUtil

// Every colour of text or mark against what it is drawn on: 4.5:1 for text, 3:1 for marks,
// borders and the focus ring (relative luminance, as WCAG defines it).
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
        id: homeComponent
        HomePage {
        }
    }
    Component {
        id: loginComponent
        LoginPage {
        }
    }

    TestCase {
        id: testCase
        name: "Contrast"
        when: windowShown

        readonly property real text: 4.5
        readonly property real mark: 3

        function channel(c) {
            return c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4);
        }
        function luminance(colour) {
            const c = Qt.color(colour);
            return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
        }
        function ratio(a, b) {
            const la = luminance(a), lb = luminance(b);
            return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
        }
        function mix(a, b, t) {
            const x = Qt.color(a), y = Qt.color(b);
            return Qt.rgba(x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, 1);
        }
        function checkPair(fg, bg, minimum, what) {
            const r = ratio(fg, bg);
            verify(r >= minimum, what + ": " + fg + " on " + bg + " is " + r.toFixed(2) + ":1");
        }

        function cleanup() {
            auth.logout();
        }

        function test_a_ratio_is_computed_as_defined() {
            fuzzyCompare(ratio("#000000", "#ffffff"), 21, 0.001);
            // The measured failures this palette mends.
            fuzzyCompare(ratio("#666666", "#000000"), 3.66, 0.01);
            fuzzyCompare(ratio("#721675", "#202020"), 1.62, 0.01);
        }

        function test_pairs_data() {
            const t = text, m = mark;
            return [
                // tables
                {
                    "tag": "text on even row",
                    "fg": Theme.text,
                    "bg": Theme.rowEven,
                    "min": t
                }, {
                    "tag": "text on odd row",
                    "fg": Theme.text,
                    "bg": Theme.rowOdd,
                    "min": t
                }, {
                    "tag": "text on selected row",
                    "fg": Theme.text,
                    "bg": Theme.rowSelected,
                    "min": t
                }, {
                    "tag": "overdue on even row",
                    "fg": Theme.overdueText,
                    "bg": Theme.rowEven,
                    "min": t
                }, {
                    "tag": "overdue on selected row",
                    "fg": Theme.overdueText,
                    "bg": Theme.rowSelected,
                    "min": t
                }, {
                    "tag": "done on odd row",
                    "fg": Theme.doneText,
                    "bg": Theme.rowOdd,
                    "min": t
                }, {
                    "tag": "done on selected row",
                    "fg": Theme.doneText,
                    "bg": Theme.rowSelected,
                    "min": t
                }, {
                    "tag": "header cell",
                    "fg": Theme.text,
                    "bg": Theme.headerCell,
                    "min": t
                }, {
                    "tag": "sorted header cell",
                    "fg": Theme.text,
                    "bg": Theme.headerCellSorted,
                    "min": t
                }, {
                    "tag": "done circle border",
                    "fg": Theme.doneMarkBorder,
                    "bg": Theme.rowSelected,
                    "min": m
                },
                // counters on the page
                {
                    "tag": "low counter",
                    "fg": Theme.levelLow,
                    "bg": Theme.page,
                    "min": t
                }, {
                    "tag": "medium counter",
                    "fg": Theme.levelMedium,
                    "bg": Theme.page,
                    "min": t
                }, {
                    "tag": "high counter",
                    "fg": Theme.levelHigh,
                    "bg": Theme.page,
                    "min": t
                }, {
                    "tag": "done counter",
                    "fg": Theme.doneMark,
                    "bg": Theme.page,
                    "min": t
                }, {
                    "tag": "pending counter",
                    "fg": Theme.pendingCount,
                    "bg": Theme.page,
                    "min": t
                }, {
                    "tag": "total counter",
                    "fg": Theme.totalCount,
                    "bg": Theme.page,
                    "min": t
                },
                // fields and the sign-in page
                {
                    "tag": "placeholder",
                    "fg": Theme.placeholder,
                    "bg": Theme.field,
                    "min": t
                }, {
                    "tag": "placeholder in focused field",
                    "fg": Theme.focusedPlaceholder,
                    "bg": Theme.focusedField,
                    "min": t
                }, {
                    "tag": "link",
                    "fg": Theme.link,
                    "bg": Theme.window,
                    "min": t
                }, {
                    "tag": "link under the pointer",
                    "fg": Theme.linkHover,
                    "bg": Theme.window,
                    "min": t
                }, {
                    "tag": "credit",
                    "fg": Theme.creditText,
                    "bg": Theme.window,
                    "min": t
                },
                // calendar and date picker
                {
                    "tag": "day of the month",
                    "fg": Theme.text,
                    "bg": Theme.dayInMonth,
                    "min": t
                }, {
                    "tag": "selected day",
                    "fg": Theme.text,
                    "bg": Theme.daySelected,
                    "min": t
                }, {
                    "tag": "today",
                    "fg": Theme.text,
                    "bg": Theme.today,
                    "min": t
                }, {
                    "tag": "other month's day",
                    "fg": Theme.otherMonthText,
                    "bg": Theme.dayOutOfMonth,
                    "min": t
                }, {
                    "tag": "other month's day in the picker",
                    "fg": Theme.otherMonthText,
                    "bg": Theme.popup,
                    "min": t
                }, {
                    "tag": "selected day's border",
                    "fg": Theme.daySelectedBorder,
                    "bg": Theme.daySelected,
                    "min": m
                }, {
                    "tag": "selected day's border on its neighbours",
                    "fg": Theme.daySelectedBorder,
                    "bg": Theme.dayInMonth,
                    "min": m
                },
                // chips and day lists
                {
                    "tag": "chip text",
                    "fg": Theme.text,
                    "bg": Theme.chip,
                    "min": t
                }, {
                    "tag": "overdue chip text",
                    "fg": Theme.overdueText,
                    "bg": Theme.chip,
                    "min": t
                }, {
                    "tag": "done chip text",
                    "fg": Theme.doneText,
                    "bg": Theme.chip,
                    "min": t
                }, {
                    "tag": "done chip border",
                    "fg": Theme.chipDoneBorder,
                    "bg": Theme.chip,
                    "min": m
                }, {
                    "tag": "pending chip border",
                    "fg": Theme.chipPendingBorder,
                    "bg": Theme.chip,
                    "min": m
                }, {
                    "tag": "overdue chip border",
                    "fg": Theme.chipOverdueBorder,
                    "bg": Theme.chip,
                    "min": m
                },
                // done and pending tell apart by lightness, not by hue alone
                {
                    "tag": "done against pending border",
                    "fg": Theme.chipDoneBorder,
                    "bg": Theme.chipPendingBorder,
                    "min": 2
                },
                // popups and the toast
                {
                    "tag": "popup text",
                    "fg": Theme.text,
                    "bg": Theme.popup,
                    "min": t
                }, {
                    "tag": "toast second line",
                    "fg": Theme.toastSubText,
                    "bg": Theme.popup,
                    "min": t
                }, {
                    "tag": "quiet text",
                    "fg": Theme.quietText,
                    "bg": Theme.popup,
                    "min": t
                }, {
                    "tag": "secondary text",
                    "fg": Theme.secondaryText,
                    "bg": Theme.popup,
                    "min": t
                }, {
                    "tag": "toast border",
                    "fg": Theme.toastBorder,
                    "bg": Theme.popup,
                    "min": m
                },
                // tabs and the focus ring
                {
                    "tag": "tab bar under a selected tab",
                    "fg": Theme.tabIndicator,
                    "bg": Theme.headerBottom,
                    "min": m
                }, {
                    "tag": "dialog tab",
                    "fg": Theme.tabText,
                    "bg": Theme.window,
                    "min": t
                }, {
                    "tag": "ring on the page",
                    "fg": Theme.focusRing,
                    "bg": Theme.page,
                    "min": m
                }, {
                    "tag": "ring on a popup",
                    "fg": Theme.focusRing,
                    "bg": Theme.popup,
                    "min": m
                }, {
                    "tag": "ring on the selected row",
                    "fg": Theme.focusRing,
                    "bg": Theme.rowSelected,
                    "min": m
                }, {
                    "tag": "ring on the header's top",
                    "fg": Theme.focusRing,
                    "bg": Theme.headerTop,
                    "min": m
                }, {
                    "tag": "ring inside a focused field",
                    "fg": Theme.focusRingInner,
                    "bg": Theme.focusedField,
                    "min": m
                }];
        }

        function test_pairs(data) {
            checkPair(data.fg, data.bg, data.min, data.tag);
        }

        // The header tabs sit on a gradient: each label is checked against the lightest
        // part of the gradient behind it, and a disabled dialog tab differs from an enabled one.
        function test_header_tabs_read_on_the_gradient() {
            verify(TestUtil.signIn(auth, "contrast_user", "password1"));
            const stack = createTemporaryObject(stackComponent, top);
            stack.push(homeComponent, {
                    "stackView": stack
                }, StackView.Immediate);
            tryCompare(stack, "busy", false);
            const tabs = TestUtil.findByName(stack.currentItem, "topTabs");
            const header = tabs.parent.parent;
            compare(header.gradient.stops[0].color, Theme.headerTop);
            compare(header.gradient.stops[1].color, Theme.headerBottom);
            for (let i = 0; i < tabs.count; ++i) {
                const label = TestUtil.findByName(tabs.itemAt(i), "tabLabel");
                const box = label.mapToItem(header, 0, (label.height - label.contentHeight) / 2);
                const behind = mix(Theme.headerTop, Theme.headerBottom, Math.max(0, box.y) / header.height);
                checkPair(label.color, behind, text, "tab " + tabs.itemAt(i).text);
            }
            const dialogTabs = TestUtil.findByName(TestUtil.findByName(stack.currentItem, "customersPage"), "customerTabs");
            verify(dialogTabs);
            const disabledTab = TestUtil.findByName(dialogTabs.itemAt(1), "tabLabel");
            verify(!dialogTabs.itemAt(1).enabled);
            verify(!Qt.colorEqual(disabledTab.color, TestUtil.findByName(dialogTabs.itemAt(0), "tabLabel").color));
        }

        // The field turns white when focused; its placeholder and the ring stay readable.
        function test_focused_field_placeholder() {
            const stack = createTemporaryObject(stackComponent, top);
            stack.push(loginComponent, {
                    "stackView": stack
                }, StackView.Immediate);
            tryCompare(stack, "busy", false);
            const field = TestUtil.findFirst(stack.currentItem, item => item.placeholderText !== undefined && item.activeFocus);
            verify(field, "a focused field on the sign-in page");
            tryVerify(() => Qt.colorEqual(field.background.color, Theme.focusedField));
            checkPair(field.placeholderTextColor, field.background.color, text, "focused placeholder");
        }
    }
}
