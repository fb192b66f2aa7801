pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtCharts

// The daily bar chart: one "Total" and one "Done" bar per day. It is the only document
// that knows the charting module, so another one can take its place here alone.
ChartView {
    id: chart

    // Handed on as they come, to axis and bar sets whose lists Qt 6.4 takes only untyped.
    // Labels are the day keys ("yyyy-MM-dd"), one per day without gaps.
    property var labels: []
    property var totals: []
    property var completed: []
    property int maxValue: 5
    property bool barHovered: false
    // The day under the pointer, -1 for none.
    property int hoveredIndex: -1
    // The day the keyboard is on (Left/Right, Home/End), which Return opens; -1 for none.
    property int keyIndex: -1
    // Every n-th day carries its label: as many as fit side by side, never cut short.
    readonly property int labelStep: {
        const count = labels ? labels.length : 0;
        if (count === 0 || plotArea.width <= 0)
            return 1;
        let widest = 0;
        for (let i = 0; i < dayLabels.count; ++i) {
            const item = dayLabels.itemAt(i);
            if (item)
                widest = Math.max(widest, item.implicitWidth);
        }
        return Math.max(1, Math.ceil((widest + 8) / (plotArea.width / count)));
    }

    signal barClicked(int index)

    // "21 Dec" under the bars, the whole date in the tooltip.
    function shortDay(key) {
        const day = DateText.parseDay(key);
        return day ? Qt.formatDate(day, "d MMM") : key;
    }

    function longDay(key) {
        const day = DateText.parseDay(key);
        return day ? Qt.formatDate(day, "ddd d MMM yyyy") : key;
    }

    function barsText(index) {
        const total = totals && index < totals.length ? totals[index] : 0;
        const done = completed && index < completed.length ? completed[index] : 0;
        return qsTr("Total: %1, Done: %2").arg(total).arg(done);
    }

    function moveKey(target) {
        const count = labels ? labels.length : 0;
        if (count > 0)
            keyIndex = Math.max(0, Math.min(count - 1, target));
    }

    activeFocusOnTab: true
    onLabelsChanged: keyIndex = -1
    Accessible.role: Accessible.Chart
    Accessible.name: keyIndex >= 0 && labels && keyIndex < labels.length ? longDay(labels[keyIndex]) + ", " + barsText(keyIndex) : qsTr("Tasks per day")
    Accessible.description: qsTr("Left and Right choose a day, Return lists its tasks")

    Keys.onPressed: event => {
        switch (event.key) {
        case Qt.Key_Left:
            moveKey(keyIndex < 0 ? 0 : keyIndex - 1);
            break;
        case Qt.Key_Right:
            moveKey(keyIndex + 1);
            break;
        case Qt.Key_Home:
            moveKey(0);
            break;
        case Qt.Key_End:
            moveKey(labels ? labels.length - 1 : 0);
            break;
        case Qt.Key_Return:
        case Qt.Key_Enter:
        case Qt.Key_Space:
            if (keyIndex >= 0)
                barClicked(keyIndex);
            break;
        default:
            return;
        }
        event.accepted = true;
    }

    theme: ChartView.ChartThemeDark
    antialiasing: true
    backgroundRoundness: 0
    dropShadowEnabled: false
    legend.alignment: Qt.AlignTop
    legend.font.pixelSize: 12
    // Room under the plot for the day labels, which the chart draws itself.
    margins.bottom: 28

    BarSeries {
        id: series
        objectName: "dailySeries"

        axisX: BarCategoryAxis {
            objectName: "dayAxis"
            categories: chart.labels
            // The axis would cut its labels short ("…") when they crowd; see dayLabels.
            labelsVisible: false
        }
        // Qt 6.4's charts type description names two components QValueAxis, so the QML
        // tooling cannot resolve ValueAxis; the axis is checked at run time instead.
        // qmllint disable
        axisY: ValueAxis {
            objectName: "countAxis"
            min: 0
            max: chart.maxValue
            // Whole numbers only, and few enough ticks to stay readable at any height.
            labelFormat: "%d"
            tickType: ValueAxis.TicksDynamic
            tickAnchor: 0
            tickInterval: chart.maxValue > 50 ? Math.ceil(chart.maxValue / 50) * 10 : (chart.maxValue > 10 ? 5 : 1)
            labelsFont.pixelSize: 12
        }

        // qmllint enable
        BarSet {
            id: totalSet
            label: qsTr("Total")
            values: chart.totals
        }
        BarSet {
            id: doneSet
            label: qsTr("Done")
            values: chart.completed
        }

        onClicked: (index, barset) => chart.barClicked(index)
        onHovered: (status, index, barset) => {
            chart.barHovered = status;
            chart.hoveredIndex = status ? index : -1;
        }
    }

    // The theme paints background, grid, axes and bars when the chart completes and
    // would override colours given as plain bindings; black on black hides grid and
    // axis lines and leaves labels and bars, which stand at 3:1 or more against it.
    Component.onCompleted: {
        backgroundColor = "#000000";
        plotAreaColor = "#000000";
        for (const axis of [series.axisX, series.axisY]) {
            axis.color = "#000000";
            axis.gridLineColor = "#000000";
            axis.minorGridLineColor = "#000000";
        }
        totalSet.color = "#bdbdbd";
        totalSet.borderColor = "#000000";
        doneSet.color = "#b266ff";
        doneSet.borderColor = "#000000";
    }

    Repeater {
        id: dayLabels
        objectName: "dayLabels"
        model: chart.labels

        Label {
            id: dayLabel
            required property int index
            required property string modelData
            objectName: "dayLabel"
            visible: index % chart.labelStep === 0
            text: chart.shortDay(modelData)
            color: "#d0d0d0"
            font.pixelSize: 12
            // On the middle of the day's slot.
            x: chart.plotArea.x + (index + 0.5) * chart.plotArea.width / Math.max(1, chart.labels.length) - implicitWidth / 2
            y: chart.plotArea.y + chart.plotArea.height + 6
        }
    }

    Label {
        objectName: "emptyRange"
        visible: !chart.labels || chart.labels.length === 0
        anchors.centerIn: parent
        text: qsTr("No tasks in this range")
        color: "#d0d0d0"
        font.pixelSize: 16
    }

    ToolTip {
        id: barTip
        objectName: "barTip"
        // The day under the pointer, else the keyboard's while the chart has it.
        readonly property int day: chart.hoveredIndex >= 0 ? chart.hoveredIndex : (chart.activeFocus ? chart.keyIndex : -1)
        visible: day >= 0 && day < (chart.labels ? chart.labels.length : 0)
        text: visible ? chart.longDay(chart.labels[day]) + "\n" + chart.barsText(day) : ""
        x: chart.hoveredIndex >= 0 ? pointer.point.position.x + 12 : chart.plotArea.x + (day + 0.5) * chart.plotArea.width / Math.max(1, chart.labels.length)
        y: chart.hoveredIndex >= 0 ? pointer.point.position.y - height - 8 : chart.plotArea.y
    }

    HoverHandler {
        id: pointer
        cursorShape: chart.barHovered ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
