import QtQuick
import QtCharts

// The daily bar chart: one "Total" and one "Done" bar per day. It is the only document
// that knows the charting module, so another one can take its place here alone.
ChartView {
    id: chart

    property var labels: []
    property var totals: []
    property var completed: []
    property int maxValue: 5
    property bool barHovered: false

    signal barClicked(int index)

    theme: ChartView.ChartThemeDark
    backgroundColor: "#000000"
    plotAreaColor: "#000000"
    antialiasing: true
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
            color: "#000000"
            gridLineColor: "#000000"
            minorGridLineColor: "#000000"
        }
        axisY: ValueAxis {
            objectName: "countAxis"
            min: 0
            max: chart.maxValue
            // Whole numbers only, and few enough ticks to stay readable at any height.
            labelFormat: "%d"
            tickType: ValueAxis.TicksDynamic
            tickAnchor: 0
            tickInterval: chart.maxValue > 50 ? Math.ceil(chart.maxValue / 50) * 10
                                              : (chart.maxValue > 10 ? 5 : 1)
            labelsFont.pixelSize: 12
            color: "#000000"
            gridLineColor: "#000000"
            minorGridLineColor: "#000000"
        }

        BarSet {
            objectName: "totalSet"
            label: qsTr("Total")
            values: chart.totals
            color: "#40ffffff"
            borderColor: "#000000"
        }
        BarSet {
            objectName: "doneSet"
            label: qsTr("Done")
            values: chart.completed
            color: "#721675"
            borderColor: "#000000"
        }

        onClicked: (index, barset) => chart.barClicked(index)
        onHovered: (status, index, barset) => chart.barHovered = status
    }

    HoverHandler {
        cursorShape: chart.barHovered ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
