<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name>BackupService</name>
    <message numerus="yes">
        <source>%n task(s), newest change %1</source>
        <translation>
            <numerusform>%n task, newest change %1</numerusform>
            <numerusform>%n tasks, newest change %1</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CalendarPage</name>
    <message numerus="yes">
        <source>%n task(s)</source>
        <translation>
            <numerusform>%n task</numerusform>
            <numerusform>%n tasks</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Show all %n task(s)</source>
        <translation>
            <numerusform>Show %n task</numerusform>
            <numerusform>Show all %n tasks</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n task(s)</source>
        <translation>
            <numerusform>%1, %n task</numerusform>
            <numerusform>%1, %n tasks</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>DeleteUndo</name>
    <message numerus="yes">
        <source>Deleted &quot;%1&quot; (%n task(s) unlinked)</source>
        <translation>
            <numerusform>Deleted &quot;%1&quot; (%n task unlinked)</numerusform>
            <numerusform>Deleted &quot;%1&quot; (%n tasks unlinked)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Deleted %n done task(s)</source>
        <translation>
            <numerusform>Deleted %n done task</numerusform>
            <numerusform>Deleted %n done tasks</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>IcsImportReport</name>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>and %n more</numerusform>
            <numerusform>and %n more</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RepeatWords</name>
    <message numerus="yes">
        <source>Every %n week(s) on %1</source>
        <translation>
            <numerusform>Every %n week on %1</numerusform>
            <numerusform>Every %n weeks on %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Every %n month(s) on day %1</source>
        <translation>
            <numerusform>Every %n month on day %1</numerusform>
            <numerusform>Every %n months on day %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Every %n month(s) on the last day</source>
        <translation>
            <numerusform>Every %n month on the last day</numerusform>
            <numerusform>Every %n months on the last day</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Every %n month(s) on the %1 %2</source>
        <translation>
            <numerusform>Every %n month on the %1 %2</numerusform>
            <numerusform>Every %n months on the %1 %2</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Every %n year(s)</source>
        <translation>
            <numerusform>Every %n year</numerusform>
            <numerusform>Every %n years</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Every %n year(s) on %1</source>
        <translation>
            <numerusform>Every %n year on %1</numerusform>
            <numerusform>Every %n years on %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s) after completion</source>
        <translation>
            <numerusform>%n day after completion</numerusform>
            <numerusform>%n days after completion</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n week(s) after completion</source>
        <translation>
            <numerusform>%n week after completion</numerusform>
            <numerusform>%n weeks after completion</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n month(s) after completion</source>
        <translation>
            <numerusform>%n month after completion</numerusform>
            <numerusform>%n months after completion</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n year(s) after completion</source>
        <translation>
            <numerusform>%n year after completion</numerusform>
            <numerusform>%n years after completion</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Every %n day(s)</source>
        <translation>
            <numerusform>Every %n day</numerusform>
            <numerusform>Every %n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n time(s)</source>
        <translation>
            <numerusform>%1, %n time</numerusform>
            <numerusform>%1, %n times</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SyncService</name>
    <message numerus="yes">
        <source>%n change(s) waiting</source>
        <translation>
            <numerusform>%n change waiting</numerusform>
            <numerusform>%n changes waiting</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n conflict copy(s) made</source>
        <translation>
            <numerusform>%n conflict copy made</numerusform>
            <numerusform>%n conflict copies made</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) not taken by the server, sent again in a minute</source>
        <translation>
            <numerusform>%n change not taken by the server, sent again in a minute</numerusform>
            <numerusform>%n changes not taken by the server, sent again in a minute</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TaskExchange</name>
    <message numerus="yes">
        <source>Exported %n task(s) to %1.</source>
        <translation>
            <numerusform>Exported %n task to %1.</numerusform>
            <numerusform>Exported %n tasks to %1.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TaskService</name>
    <message numerus="yes">
        <source>Deleting %Ln done task(s)…</source>
        <translation>
            <numerusform>Deleting %Ln done task…</numerusform>
            <numerusform>Deleting %Ln done tasks…</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TasksDialog</name>
    <message numerus="yes">
        <source>%n task(s)</source>
        <translation>
            <numerusform>%n task</numerusform>
            <numerusform>%n tasks</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TasksPage</name>
    <message numerus="yes">
        <source>Delete all %n done task(s)?</source>
        <translation>
            <numerusform>Delete %n done task?</numerusform>
            <numerusform>Delete all %n done tasks?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Undo brings them back for %n second(s).</source>
        <translation>
            <numerusform>Undo brings them back for %n second.</numerusform>
            <numerusform>Undo brings them back for %n seconds.</numerusform>
        </translation>
    </message>
</context>
</TS>
