pragma ComponentBehavior: Bound
import QtQuick
import QtCharts

// The daily bar chart: one "Total" and one "Done" bar per day. It is the only document
// that knows the charting module, so another one can take its place here alone.
ChartView {
    id: chart

    // Handed on as they come, to axis and bar sets whose lists Qt 6.4 takes only untyped.
    property var labels: []
    property var totals: []
    property var completed: []
    property int maxValue: 5
    property bool barHovered: false

    signal barClicked(int index)

    theme: ChartView.ChartThemeDark
    antialiasing: true
    backgroundRoundness: 0
    dropShadowEnabled: false
    legend.alignment: Qt.AlignTop
    legend.font.pixelSize: 12

    BarSeries {
        id: series
        objectName: "dailySeries"

        axisX: BarCategoryAxis {
            objectName: "dayAxis"
            categories: chart.labels
            labelsAngle: 45
            labelsFont.pixelSize: 12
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
        onHovered: (status, index, barset) => chart.barHovered = status
    }

    // The theme paints background, grid, axes and bars when the chart completes and
    // would override colours given as plain bindings; black on black hides grid and
    // axis lines and leaves labels and bars.
    Component.onCompleted: {
        backgroundColor = "#000000";
        plotAreaColor = "#000000";
        for (const axis of [series.axisX, series.axisY]) {
            axis.color = "#000000";
            axis.gridLineColor = "#000000";
            axis.minorGridLineColor = "#000000";
        }
        totalSet.color = "#40ffffff";
        totalSet.borderColor = "#000000";
        doneSet.color = "#721675";
        doneSet.borderColor = "#000000";
    }

    HoverHandler {
        cursorShape: chart.barHovered ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
