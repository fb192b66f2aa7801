<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name>AccountRestore</name>
    <message>
        <source>the copy cannot be opened</source>
        <translation>die Kopie lässt sich nicht öffnen</translation>
    </message>
    <message>
        <source>the copy cannot be brought up to date</source>
        <translation>die Kopie lässt sich nicht auf den aktuellen Stand bringen</translation>
    </message>
    <message>
        <source>the copy holds nothing of this account</source>
        <translation>die Kopie enthält nichts von diesem Konto</translation>
    </message>
    <message>
        <source>the copy&apos;s rows of this account clash with another account&apos;s</source>
        <translation>die Zeilen dieses Kontos in der Kopie stoßen mit denen eines anderen Kontos zusammen</translation>
    </message>
</context>
<context>
    <name>AuthService</name>
    <message>
        <source>Could not create the account</source>
        <translation>Das Konto konnte nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>BackgroundMode</name>
    <message>
        <source>Dayledger</source>
        <translation>Dayledger</translation>
    </message>
    <message>
        <source>Show Dayledger</source>
        <translation>Dayledger anzeigen</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>BackupFolder</name>
    <message>
        <source>cannot create %1</source>
        <translation>%1 kann nicht angelegt werden</translation>
    </message>
    <message>
        <source>backups cannot be written to %1</source>
        <translation>in %1 können keine Sicherungen geschrieben werden</translation>
    </message>
</context>
<context>
    <name>BackupService</name>
    <message>
        <source>Backing up</source>
        <translation>Sicherung läuft</translation>
    </message>
    <message>
        <source>the database cannot be opened</source>
        <translation>die Datenbank lässt sich nicht öffnen</translation>
    </message>
    <message>
        <source>Backed up at %1.</source>
        <translation>Gesichert um %1.</translation>
    </message>
    <message>
        <source>Could not back up the database: %1.</source>
        <translation>Die Datenbank konnte nicht gesichert werden: %1.</translation>
    </message>
    <message>
        <source>Could not restore: another job is under way; try again in a moment.</source>
        <translation>Wiederherstellen nicht möglich: Ein anderer Vorgang läuft gerade; bitte gleich noch einmal versuchen.</translation>
    </message>
    <message>
        <source>Could not restore: %1 does not exist.</source>
        <translation>Wiederherstellen nicht möglich: %1 existiert nicht.</translation>
    </message>
    <message>
        <source>Restoring</source>
        <translation>Wiederherstellung läuft</translation>
    </message>
    <message>
        <source>the copy is not usable (%1)</source>
        <translation>die Kopie ist nicht brauchbar (%1)</translation>
    </message>
    <message>
        <source>the current file could not be kept (%1)</source>
        <translation>die aktuelle Datei konnte nicht aufbewahrt werden (%1)</translation>
    </message>
    <message>
        <source>Could not restore: %1.</source>
        <translation>Wiederherstellen nicht möglich: %1.</translation>
    </message>
    <message>
        <source>Restored; Dayledger starts again.</source>
        <translation>Wiederhergestellt; Dayledger startet neu.</translation>
    </message>
    <message>
        <source>nothing of this account</source>
        <translation>nichts von diesem Konto</translation>
    </message>
    <message>
        <source>no tasks</source>
        <translation>keine Aufgaben</translation>
    </message>
    <message numerus="yes">
        <source>%n task(s), newest change %1</source>
        <translation>
            <numerusform>%n Aufgabe, letzte Änderung %1</numerusform>
            <numerusform>%n Aufgaben, letzte Änderung %1</numerusform>
        </translation>
    </message>
    <message>
        <source>Could not restore: nobody is signed in.</source>
        <translation>Wiederherstellen nicht möglich: niemand ist angemeldet.</translation>
    </message>
    <message>
        <source>saves are under way; try again in a moment</source>
        <translation>es wird gerade gespeichert; bitte gleich noch einmal versuchen</translation>
    </message>
</context>
<context>
    <name>CalDavClient</name>
    <message>
        <source>The server address is not a web address (https://…).</source>
        <translation>Die Serveradresse ist keine Webadresse (https://…).</translation>
    </message>
    <message>
        <source>The server must be reached over https: plain http is only for this machine.</source>
        <translation>Der Server muss über https erreicht werden: Einfaches http gilt nur für diesen Rechner.</translation>
    </message>
</context>
<context>
    <name>CalDavDiscovery</name>
    <message>
        <source>the search for lists</source>
        <translation>die Suche nach Listen</translation>
    </message>
    <message>
        <source>This server offers no CalDAV lists at that address.</source>
        <translation>Dieser Server bietet unter dieser Adresse keine CalDAV-Listen an.</translation>
    </message>
    <message>
        <source>making the list</source>
        <translation>das Anlegen der Liste</translation>
    </message>
</context>
<context>
    <name>CalendarPage</name>
    <message>
        <source>Calendar</source>
        <translation>Kalender</translation>
    </message>
    <message>
        <source>January</source>
        <translation>Januar</translation>
    </message>
    <message>
        <source>February</source>
        <translation>Februar</translation>
    </message>
    <message>
        <source>March</source>
        <translation>März</translation>
    </message>
    <message>
        <source>April</source>
        <translation>April</translation>
    </message>
    <message>
        <source>May</source>
        <translation>Mai</translation>
    </message>
    <message>
        <source>June</source>
        <translation>Juni</translation>
    </message>
    <message>
        <source>July</source>
        <translation>Juli</translation>
    </message>
    <message>
        <source>August</source>
        <translation>August</translation>
    </message>
    <message>
        <source>September</source>
        <translation>September</translation>
    </message>
    <message>
        <source>October</source>
        <translation>Oktober</translation>
    </message>
    <message>
        <source>November</source>
        <translation>November</translation>
    </message>
    <message>
        <source>December</source>
        <translation>Dezember</translation>
    </message>
    <message>
        <source>Previous month</source>
        <translation>Vorheriger Monat</translation>
    </message>
    <message>
        <source>Choose month</source>
        <translation>Monat wählen</translation>
    </message>
    <message>
        <source>Next month</source>
        <translation>Nächster Monat</translation>
    </message>
    <message>
        <source>Today</source>
        <translation>Heute</translation>
    </message>
    <message>
        <source>Mon</source>
        <translation>Mo</translation>
    </message>
    <message>
        <source>Tue</source>
        <translation>Di</translation>
    </message>
    <message>
        <source>Wed</source>
        <translation>Mi</translation>
    </message>
    <message>
        <source>Thu</source>
        <translation>Do</translation>
    </message>
    <message>
        <source>Fri</source>
        <translation>Fr</translation>
    </message>
    <message>
        <source>Sat</source>
        <translation>Sa</translation>
    </message>
    <message>
        <source>Sun</source>
        <translation>So</translation>
    </message>
    <message>
        <source>New task on %1</source>
        <translation>Neue Aufgabe am %1</translation>
    </message>
    <message numerus="yes">
        <source>%n task(s)</source>
        <translation>
            <numerusform>%n Aufgabe</numerusform>
            <numerusform>%n Aufgaben</numerusform>
        </translation>
    </message>
    <message>
        <source>+%1 more</source>
        <translation>+%1 weitere</translation>
    </message>
    <message numerus="yes">
        <source>Show all %n task(s)</source>
        <translation>
            <numerusform>%n Aufgabe anzeigen</numerusform>
            <numerusform>Alle %n Aufgaben anzeigen</numerusform>
        </translation>
    </message>
    <message>
        <source>Month</source>
        <translation>Monat</translation>
    </message>
    <message>
        <source>Year</source>
        <translation>Jahr</translation>
    </message>
    <message numerus="yes">
        <source>%1, %n task(s)</source>
        <translation>
            <numerusform>%1, %n Aufgabe</numerusform>
            <numerusform>%1, %n Aufgaben</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ChartPage</name>
    <message>
        <source>Expire from</source>
        <translation>Fällig ab</translation>
    </message>
    <message>
        <source>Expire to</source>
        <translation>Fällig bis</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtern</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Zurücksetzen</translation>
    </message>
</context>
<context>
    <name>CustomerDialog</name>
    <message>
        <source>Name is required</source>
        <translation>Ein Name ist erforderlich</translation>
    </message>
    <message>
        <source>Could not save the customer.</source>
        <translation>Der Kunde konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Could not delete the customer.</source>
        <translation>Der Kunde konnte nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>Edit customer</source>
        <translation>Kunde bearbeiten</translation>
    </message>
    <message>
        <source>New customer</source>
        <translation>Neuer Kunde</translation>
    </message>
    <message>
        <source>Discard changes?</source>
        <translation>Änderungen verwerfen?</translation>
    </message>
    <message>
        <source>The changes to this customer have not been saved.</source>
        <translation>Die Änderungen an diesem Kunden wurden nicht gespeichert.</translation>
    </message>
    <message>
        <source>Tasks</source>
        <translation>Aufgaben</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Add some notes here...</source>
        <translation>Hier Notizen eingeben …</translation>
    </message>
    <message>
        <source>Contacts</source>
        <translation>Kontakte</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Type</source>
        <translation>Art</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>Wert</translation>
    </message>
    <message>
        <source>Label</source>
        <translation>Bezeichnung</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <source>website</source>
        <translation>Website</translation>
    </message>
    <message>
        <source>other</source>
        <translation>Sonstiges</translation>
    </message>
</context>
<context>
    <name>CustomerSelectionDialog</name>
    <message>
        <source>Select customer</source>
        <translation>Kunde auswählen</translation>
    </message>
    <message>
        <source>Search by name min 3 chars...</source>
        <translation>Nach Name suchen (mind. 3 Zeichen) …</translation>
    </message>
</context>
<context>
    <name>CustomerService</name>
    <message>
        <source>Could not read the customers</source>
        <translation>Die Kunden konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>Could not read the customer</source>
        <translation>Der Kunde konnte nicht gelesen werden</translation>
    </message>
    <message>
        <source>Could not save the customer</source>
        <translation>Der Kunde konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>the customer no longer exists.</source>
        <translation>den Kunden gibt es nicht mehr.</translation>
    </message>
    <message>
        <source>Could not delete the customer</source>
        <translation>Der Kunde konnte nicht gelöscht werden</translation>
    </message>
    <message>
        <source>Could not search</source>
        <translation>Die Suche ist nicht möglich</translation>
    </message>
</context>
<context>
    <name>CustomerTableModel</name>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>Created at</source>
        <translation>Angelegt am</translation>
    </message>
</context>
<context>
    <name>CustomersPage</name>
    <message>
        <source>Search by id/name/Contact...</source>
        <translation>Nach ID, Name oder Kontakt suchen …</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Page </source>
        <translation>Seite </translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Total: </source>
        <translation>Gesamt: </translation>
    </message>
    <message>
        <source>Rows per page</source>
        <translation>Zeilen pro Seite</translation>
    </message>
    <message>
        <source>Customers</source>
        <translation>Kunden</translation>
    </message>
</context>
<context>
    <name>DailyChart</name>
    <message>
        <source>Total: %1, Done: %2</source>
        <translation>Gesamt: %1, erledigt: %2</translation>
    </message>
    <message>
        <source>Total</source>
        <translation>Gesamt</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Erledigt</translation>
    </message>
    <message>
        <source>No tasks in this range</source>
        <translation>Keine Aufgaben in diesem Zeitraum</translation>
    </message>
    <message>
        <source>Tasks per day</source>
        <translation>Aufgaben pro Tag</translation>
    </message>
    <message>
        <source>Left and Right choose a day, Return lists its tasks</source>
        <translation>Links und Rechts wählen einen Tag, die Eingabetaste listet seine Aufgaben</translation>
    </message>
</context>
<context>
    <name>DatabaseBackup</name>
    <message>
        <source>cannot move the copy into place</source>
        <translation>die Kopie kann nicht an ihren Platz gebracht werden</translation>
    </message>
    <message>
        <source>no such file</source>
        <translation>die Datei gibt es nicht</translation>
    </message>
    <message>
        <source>not a database</source>
        <translation>keine Datenbank</translation>
    </message>
    <message>
        <source>damaged: %1</source>
        <translation>beschädigt: %1</translation>
    </message>
    <message>
        <source>not a Dayledger database</source>
        <translation>keine Dayledger-Datenbank</translation>
    </message>
    <message>
        <source>the database is not open</source>
        <translation>die Datenbank ist nicht geöffnet</translation>
    </message>
</context>
<context>
    <name>DatabaseLock</name>
    <message>
        <source>This database is open in another Dayledger window.</source>
        <translation>Diese Datenbank ist in einem anderen Dayledger-Fenster geöffnet.</translation>
    </message>
    <message>
        <source>It is open for user %1 on host %2.</source>
        <translation>Geöffnet hat sie der Benutzer %1 auf dem Rechner %2.</translation>
    </message>
</context>
<context>
    <name>DatabasePreparation</name>
    <message>
        <source>Preparing the database…</source>
        <translation>Die Datenbank wird vorbereitet…</translation>
    </message>
</context>
<context>
    <name>DateTimePopup</name>
    <message>
        <source>Time:</source>
        <translation>Uhrzeit:</translation>
    </message>
    <message>
        <source>Hours</source>
        <translation>Stunden</translation>
    </message>
    <message>
        <source>:</source>
        <translation>:</translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation>Minuten</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>DbManager</name>
    <message>
        <source>no file was chosen</source>
        <translation>es wurde keine Datei gewählt</translation>
    </message>
    <message>
        <source>A copy of what is open was saved to %1.</source>
        <translation>Eine Kopie des Geöffneten wurde unter %1 gespeichert.</translation>
    </message>
    <message>
        <source>Could not save a copy: %1.</source>
        <translation>Die Kopie konnte nicht gespeichert werden: %1.</translation>
    </message>
</context>
<context>
    <name>DeleteUndo</name>
    <message>
        <source>The delete could not be undone.</source>
        <translation>Das Löschen konnte nicht rückgängig gemacht werden.</translation>
    </message>
    <message>
        <source>Deleted &quot;%1&quot;</source>
        <translation>„%1“ gelöscht</translation>
    </message>
    <message numerus="yes">
        <source>Deleted &quot;%1&quot; (%n task(s) unlinked)</source>
        <translation>
            <numerusform>„%1“ gelöscht (%n Aufgabe nicht mehr verknüpft)</numerusform>
            <numerusform>„%1“ gelöscht (%n Aufgaben nicht mehr verknüpft)</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Deleted %n done task(s)</source>
        <translation>
            <numerusform>%n erledigte Aufgabe gelöscht</numerusform>
            <numerusform>%n erledigte Aufgaben gelöscht</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>FileLock</name>
    <message>
        <source>the lock file keeps changing</source>
        <translation>die Sperrdatei ändert sich ständig</translation>
    </message>
</context>
<context>
    <name>HomePage</name>
    <message>
        <source>Unsaved changes</source>
        <translation>Ungespeicherte Änderungen</translation>
    </message>
    <message>
        <source>A reminded task is waiting. Save the changes in the open form first, or discard them?</source>
        <translation>Eine Aufgabe, an die erinnert wurde, wartet. Die Änderungen im offenen Formular zuerst speichern oder verwerfen?</translation>
    </message>
    <message>
        <source>Dayledger</source>
        <translation>Dayledger</translation>
    </message>
    <message>
        <source>Sync status</source>
        <translation>Stand der Synchronisierung</translation>
    </message>
    <message>
        <source>Tasks</source>
        <translation>Aufgaben</translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation>Kalender</translation>
    </message>
    <message>
        <source>Customers</source>
        <translation>Kunden</translation>
    </message>
    <message>
        <source>Task chart</source>
        <translation>Aufgabendiagramm</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Logout</source>
        <translation>Abmelden</translation>
    </message>
</context>
<context>
    <name>IcalTimezones</name>
    <message>
        <source>The time zone %1 cannot be read.</source>
        <translation>Die Zeitzone %1 kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The time zone %1 has more rules than any time zone.</source>
        <translation>Die Zeitzone %1 hat mehr Regeln als irgendeine Zeitzone.</translation>
    </message>
    <message>
        <source>The time zone %1 changes its offset more often than any time zone does.</source>
        <translation>Die Zeitzone %1 ändert ihre Abweichung von UTC öfter als irgendeine Zeitzone.</translation>
    </message>
</context>
<context>
    <name>IcsExporter</name>
    <message>
        <source>The tasks cannot be read: %1</source>
        <translation>Die Aufgaben können nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>%1 cannot be written: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>The export was cancelled.</source>
        <translation>Der Export wurde abgebrochen.</translation>
    </message>
</context>
<context>
    <name>IcsImportReport</name>
    <message>
        <source>Nothing was imported.</source>
        <translation>Es wurde nichts importiert.</translation>
    </message>
    <message>
        <source>Imported %1, updated %2, unchanged %3 (the task here was as new), skipped %4.</source>
        <translation>Importiert %1, aktualisiert %2, unverändert %3 (die Aufgabe hier war ebenso aktuell), übersprungen %4.</translation>
    </message>
    <message>
        <source>Skipped: %1.</source>
        <translation>Übersprungen: %1.</translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>und %n weitere</numerusform>
            <numerusform>und %n weitere</numerusform>
        </translation>
    </message>
    <message>
        <source>Read in local time, as their time zone is unknown here: %1.</source>
        <translation>In Ortszeit gelesen, da ihre Zeitzone hier unbekannt ist: %1.</translation>
    </message>
</context>
<context>
    <name>IcsImporter</name>
    <message>
        <source>The import was cancelled; nothing was changed.</source>
        <translation>Der Import wurde abgebrochen; nichts wurde geändert.</translation>
    </message>
    <message>
        <source>%1 (not a to-do)</source>
        <translation>%1 (keine Aufgabe)</translation>
    </message>
    <message>
        <source>to-dos without a summary</source>
        <translation>Aufgaben ohne Titel (SUMMARY)</translation>
    </message>
    <message>
        <source>changed occurrences of a repeating to-do (RECURRENCE-ID)</source>
        <translation>geänderte Termine einer wiederkehrenden Aufgabe (RECURRENCE-ID)</translation>
    </message>
    <message>
        <source>to-dos whose UID came earlier in the file</source>
        <translation>Aufgaben, deren UID schon früher in der Datei vorkam</translation>
    </message>
    <message>
        <source>The tasks cannot be written: %1</source>
        <translation>Die Aufgaben können nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>to-dos with a value that cannot be read</source>
        <translation>Aufgaben mit einem Wert, der nicht gelesen werden kann</translation>
    </message>
    <message>
        <source>Line %1: %2</source>
        <translation>Zeile %1: %2</translation>
    </message>
    <message>
        <source>to-dos in a time zone whose rules cannot be followed</source>
        <translation>Aufgaben in einer Zeitzone, deren Regeln sich nicht befolgen lassen</translation>
    </message>
    <message>
        <source>&quot;%1&quot; (%2)</source>
        <translation>„%1“ (%2)</translation>
    </message>
    <message>
        <source>cancelled</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>The import stopped (%1), and the tasks it had written could not be taken back: %2</source>
        <translation>Der Import wurde beendet (%1), und die bereits geschriebenen Aufgaben konnten nicht zurückgenommen werden: %2</translation>
    </message>
</context>
<context>
    <name>IcsReader</name>
    <message>
        <source>The import was cancelled.</source>
        <translation>Der Import wurde abgebrochen.</translation>
    </message>
    <message>
        <source>Line %1 holds binary data: this is no iCalendar file.</source>
        <translation>Zeile %1 enthält Binärdaten: Dies ist keine iCalendar-Datei.</translation>
    </message>
    <message>
        <source>The file ends at line %1 before the calendar begun at line %2 is closed (END:VCALENDAR): it is cut off.</source>
        <translation>Die Datei endet in Zeile %1, bevor der in Zeile %2 begonnene Kalender geschlossen wird (END:VCALENDAR): Sie ist abgeschnitten.</translation>
    </message>
    <message>
        <source>The file ends at line %1 inside the %2 begun at line %3: it is cut off.</source>
        <translation>Die Datei endet in Zeile %1 innerhalb des in Zeile %3 begonnenen %2: Sie ist abgeschnitten.</translation>
    </message>
    <message>
        <source>The file is empty.</source>
        <translation>Die Datei ist leer.</translation>
    </message>
    <message>
        <source>Line %1 is not UTF-8 text.</source>
        <translation>Zeile %1 ist kein UTF-8-Text.</translation>
    </message>
    <message>
        <source>Line %1: END:%2 does not close the %3 begun at line %4.</source>
        <translation>Zeile %1: END:%2 schließt nicht das in Zeile %4 begonnene %3.</translation>
    </message>
    <message>
        <source>Line %1 stands outside the calendar: &quot;%2&quot;.</source>
        <translation>Zeile %1 steht außerhalb des Kalenders: „%2“.</translation>
    </message>
    <message>
        <source>This is not an iCalendar file: line %1 should begin a calendar (BEGIN:VCALENDAR) but reads &quot;%2&quot;.</source>
        <translation>Dies ist keine iCalendar-Datei: Zeile %1 sollte einen Kalender beginnen (BEGIN:VCALENDAR), lautet aber „%2“.</translation>
    </message>
    <message>
        <source>The file ends in the middle of line %1: it is cut off.</source>
        <translation>Die Datei endet mitten in Zeile %1: Sie ist abgeschnitten.</translation>
    </message>
    <message>
        <source>Line %1: the calendar is of version %2; only iCalendar 2.0 is read.</source>
        <translation>Zeile %1: Der Kalender hat die Version %2; gelesen wird nur iCalendar 2.0.</translation>
    </message>
    <message>
        <source>Line %1 is longer than %2 MiB: this is no calendar.</source>
        <translation>Zeile %1 ist länger als %2 MiB: Das ist kein Kalender.</translation>
    </message>
    <message>
        <source>Line %1: the components are nested more than %2 deep here, which no calendar does.</source>
        <translation>Zeile %1: Die Komponenten sind hier mehr als %2 Ebenen tief verschachtelt, was kein Kalender tut.</translation>
    </message>
    <message>
        <source>Line %1: the %2 begun here is larger than %3 MiB, which no calendar entry is.</source>
        <translation>Zeile %1: Das hier begonnene %2 ist größer als %3 MiB, was kein Kalendereintrag ist.</translation>
    </message>
</context>
<context>
    <name>InputText</name>
    <message>
        <source>the text contains an invalid character (a lone surrogate).</source>
        <translation>der Text enthält ein ungültiges Zeichen (ein einzelnes Surrogat).</translation>
    </message>
</context>
<context>
    <name>LoginPage</name>
    <message>
        <source>Dayledger by Brisvale</source>
        <translation>Dayledger von Brisvale</translation>
    </message>
    <message>
        <source>brisvale.example</source>
        <translation>brisvale.example</translation>
    </message>
    <message>
        <source>Invalid credentials (or user inactive).</source>
        <translation>Ungültige Anmeldedaten (oder Benutzer inaktiv).</translation>
    </message>
    <message>
        <source>Account created. You can login now.</source>
        <translation>Konto angelegt. Sie können sich jetzt anmelden.</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Anmeldung</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>Create account</source>
        <translation>Konto anlegen</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>Dayledger</source>
        <translation>Dayledger</translation>
    </message>
    <message>
        <source>Read-only database</source>
        <translation>Schreibgeschützte Datenbank</translation>
    </message>
    <message>
        <source>Database file gone</source>
        <translation>Datenbankdatei verschwunden</translation>
    </message>
    <message>
        <source>Nothing more is saved. Save a copy of what is open to keep it, for example where the file was: Dayledger uses that from its next start.</source>
        <translation>Es wird nichts mehr gespeichert. Speichern Sie eine Kopie des Geöffneten, um es zu behalten, zum Beispiel dort, wo die Datei war: Dayledger verwendet sie ab dem nächsten Start.</translation>
    </message>
    <message>
        <source>Save a copy…</source>
        <translation>Kopie speichern…</translation>
    </message>
</context>
<context>
    <name>MyDatePicker</name>
    <message>
        <source>Previous month</source>
        <translation>Vorheriger Monat</translation>
    </message>
    <message>
        <source>Next month</source>
        <translation>Nächster Monat</translation>
    </message>
    <message>
        <source>Arrow keys change the day</source>
        <translation>Die Pfeiltasten ändern den Tag</translation>
    </message>
    <message>
        <source>Days of the week</source>
        <translation>Wochentage</translation>
    </message>
</context>
<context>
    <name>NotificationService</name>
    <message>
        <source>Task expiring soon: %1</source>
        <translation>Aufgabe bald fällig: %1</translation>
    </message>
    <message>
        <source>Expire at: %1</source>
        <translation>Fällig am: %1</translation>
    </message>
</context>
<context>
    <name>RegisterPage</name>
    <message>
        <source>Enter your full name.</source>
        <translation>Geben Sie Ihren vollständigen Namen ein.</translation>
    </message>
    <message>
        <source>Username too short.</source>
        <translation>Der Benutzername ist zu kurz.</translation>
    </message>
    <message>
        <source>Password must be at least 8 characters.</source>
        <translation>Das Passwort muss mindestens 8 Zeichen lang sein.</translation>
    </message>
    <message>
        <source>Passwords do not match.</source>
        <translation>Die Passwörter stimmen nicht überein.</translation>
    </message>
    <message>
        <source>Registration failed (username already exists or DB error).</source>
        <translation>Registrierung fehlgeschlagen (Benutzername schon vergeben oder Datenbankfehler).</translation>
    </message>
    <message>
        <source>Create account</source>
        <translation>Konto anlegen</translation>
    </message>
    <message>
        <source>Full name</source>
        <translation>Vollständiger Name</translation>
    </message>
    <message>
        <source>Username</source>
        <translation>Benutzername</translation>
    </message>
    <message>
        <source>Password (min 8 chars)</source>
        <translation>Passwort (mind. 8 Zeichen)</translation>
    </message>
    <message>
        <source>Confirm password</source>
        <translation>Passwort bestätigen</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>Registrieren</translation>
    </message>
</context>
<context>
    <name>ReminderBubble</name>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Mark done</source>
        <translation>Als erledigt markieren</translation>
    </message>
    <message>
        <source>Snooze 10 min</source>
        <translation>10 Min. schlummern</translation>
    </message>
</context>
<context>
    <name>RepeatWords</name>
    <message>
        <source>first</source>
        <comment>the first Tuesday of a month</comment>
        <translation>ersten</translation>
    </message>
    <message>
        <source>second</source>
        <comment>the second Tuesday of a month</comment>
        <translation>zweiten</translation>
    </message>
    <message>
        <source>third</source>
        <comment>the third Tuesday of a month</comment>
        <translation>dritten</translation>
    </message>
    <message>
        <source>fourth</source>
        <comment>the fourth Tuesday of a month</comment>
        <translation>vierten</translation>
    </message>
    <message>
        <source>fifth</source>
        <comment>the fifth Tuesday of a month</comment>
        <translation>fünften</translation>
    </message>
    <message>
        <source>last</source>
        <comment>the last Tuesday of a month</comment>
        <translation>letzten</translation>
    </message>
    <message>
        <source>Every weekday</source>
        <translation>Jeden Wochentag (Montag bis Freitag)</translation>
    </message>
    <message>
        <source>Weekly on %1</source>
        <translation>Wöchentlich am %1</translation>
    </message>
    <message numerus="yes">
        <source>Every %n week(s) on %1</source>
        <translation>
            <numerusform>Jede %n. Woche am %1</numerusform>
            <numerusform>Alle %n Wochen am %1</numerusform>
        </translation>
    </message>
    <message>
        <source>Monthly on day %1</source>
        <translation>Monatlich am %1.</translation>
    </message>
    <message numerus="yes">
        <source>Every %n month(s) on day %1</source>
        <translation>
            <numerusform>Jeden %n. Monat am %1.</numerusform>
            <numerusform>Alle %n Monate am %1.</numerusform>
        </translation>
    </message>
    <message>
        <source>Monthly on the last day</source>
        <translation>Monatlich am letzten Tag</translation>
    </message>
    <message numerus="yes">
        <source>Every %n month(s) on the last day</source>
        <translation>
            <numerusform>Jeden %n. Monat am letzten Tag</numerusform>
            <numerusform>Alle %n Monate am letzten Tag</numerusform>
        </translation>
    </message>
    <message>
        <source>Monthly on the %1 %2</source>
        <translation>Monatlich am %1 %2</translation>
    </message>
    <message numerus="yes">
        <source>Every %n month(s) on the %1 %2</source>
        <translation>
            <numerusform>Jeden %n. Monat am %1 %2</numerusform>
            <numerusform>Alle %n Monate am %1 %2</numerusform>
        </translation>
    </message>
    <message>
        <source>Yearly</source>
        <translation>Jährlich</translation>
    </message>
    <message numerus="yes">
        <source>Every %n year(s)</source>
        <translation>
            <numerusform>Jedes %n. Jahr</numerusform>
            <numerusform>Alle %n Jahre</numerusform>
        </translation>
    </message>
    <message>
        <source>%1 %2</source>
        <comment>a day of the year: the month&apos;s name, the day</comment>
        <translation>%2. %1</translation>
    </message>
    <message>
        <source>Yearly on %1</source>
        <translation>Jährlich am %1</translation>
    </message>
    <message numerus="yes">
        <source>Every %n year(s) on %1</source>
        <translation>
            <numerusform>Jedes %n. Jahr am %1</numerusform>
            <numerusform>Alle %n Jahre am %1</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n day(s) after completion</source>
        <translation>
            <numerusform>%n Tag nach Erledigung</numerusform>
            <numerusform>%n Tage nach Erledigung</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n week(s) after completion</source>
        <translation>
            <numerusform>%n Woche nach Erledigung</numerusform>
            <numerusform>%n Wochen nach Erledigung</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n month(s) after completion</source>
        <translation>
            <numerusform>%n Monat nach Erledigung</numerusform>
            <numerusform>%n Monate nach Erledigung</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n year(s) after completion</source>
        <translation>
            <numerusform>%n Jahr nach Erledigung</numerusform>
            <numerusform>%n Jahre nach Erledigung</numerusform>
        </translation>
    </message>
    <message>
        <source>Does not repeat</source>
        <translation>Wiederholt sich nicht</translation>
    </message>
    <message>
        <source>Custom: %1</source>
        <translation>Benutzerdefiniert: %1</translation>
    </message>
    <message>
        <source>Daily</source>
        <translation>Täglich</translation>
    </message>
    <message numerus="yes">
        <source>Every %n day(s)</source>
        <translation>
            <numerusform>Jeden %n. Tag</numerusform>
            <numerusform>Alle %n Tage</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1, %n time(s)</source>
        <translation>
            <numerusform>%1, %n-mal</numerusform>
            <numerusform>%1, %n-mal</numerusform>
        </translation>
    </message>
    <message>
        <source>%1, until %2</source>
        <translation>%1, bis %2</translation>
    </message>
</context>
<context>
    <name>SettingsDialog</name>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation>Benachrichtigungen</translation>
    </message>
    <message>
        <source>Minutes before task expiration</source>
        <translation>Minuten vor Fälligkeit einer Aufgabe</translation>
    </message>
    <message>
        <source>Choose sound (WAV/MP3)</source>
        <translation>Klang wählen (WAV/MP3)</translation>
    </message>
    <message>
        <source>This file cannot be played: reminders stay silent.</source>
        <translation>Diese Datei kann nicht abgespielt werden: Erinnerungen bleiben stumm.</translation>
    </message>
    <message>
        <source>Keep reminding when the window is closed</source>
        <translation>Auch bei geschlossenem Fenster erinnern</translation>
    </message>
    <message>
        <source>Shortcuts main</source>
        <translation>Tastenkürzel allgemein</translation>
    </message>
    <message>
        <source>alt+1: tasks</source>
        <translation>Alt+1: Aufgaben</translation>
    </message>
    <message>
        <source>alt+2: calendar</source>
        <translation>Alt+2: Kalender</translation>
    </message>
    <message>
        <source>alt+3: customers</source>
        <translation>Alt+3: Kunden</translation>
    </message>
    <message>
        <source>alt+4: task chart</source>
        <translation>Alt+4: Aufgabendiagramm</translation>
    </message>
    <message>
        <source>ctrl+l: logout</source>
        <translation>Strg+L: abmelden</translation>
    </message>
    <message>
        <source>Shortcuts task/calendar table</source>
        <translation>Tastenkürzel Aufgaben-/Kalendertabelle</translation>
    </message>
    <message>
        <source>ctrl+f: search</source>
        <translation>Strg+F: suchen</translation>
    </message>
    <message>
        <source>ctrl+n: new</source>
        <translation>Strg+N: neu</translation>
    </message>
    <message>
        <source>ctrl+e: edit</source>
        <translation>Strg+E: bearbeiten</translation>
    </message>
    <message>
        <source>delete: delete</source>
        <translation>Entf: löschen</translation>
    </message>
    <message>
        <source>home: first page</source>
        <translation>Pos1: erste Seite</translation>
    </message>
    <message>
        <source>end: last page</source>
        <translation>Ende: letzte Seite</translation>
    </message>
    <message>
        <source>up arrow: previous task</source>
        <translation>Pfeil nach oben: vorherige Aufgabe</translation>
    </message>
    <message>
        <source>down arrow: next task</source>
        <translation>Pfeil nach unten: nächste Aufgabe</translation>
    </message>
    <message>
        <source>right arrow: next page</source>
        <translation>Pfeil nach rechts: nächste Seite</translation>
    </message>
    <message>
        <source>left arrow: previous page</source>
        <translation>Pfeil nach links: vorherige Seite</translation>
    </message>
    <message>
        <source>Shortcuts task form</source>
        <translation>Tastenkürzel Aufgabenformular</translation>
    </message>
    <message>
        <source>return: save</source>
        <translation>Eingabe: speichern</translation>
    </message>
    <message>
        <source>esc: task/calendar dialog</source>
        <translation>Esc: Aufgaben-/Kalenderdialog schließen</translation>
    </message>
    <message>
        <source>ctrl+w: level up</source>
        <translation>Strg+W: Stufe höher</translation>
    </message>
    <message>
        <source>ctrl+q: level down</source>
        <translation>Strg+Q: Stufe niedriger</translation>
    </message>
    <message>
        <source>ctrl+d: toggle done</source>
        <translation>Strg+D: erledigt umschalten</translation>
    </message>
    <message>
        <source>ctrl+g: pick date &amp; time</source>
        <translation>Strg+G: Datum und Uhrzeit wählen</translation>
    </message>
    <message>
        <source>arrows: change calendar day</source>
        <translation>Pfeiltasten: Kalendertag ändern</translation>
    </message>
    <message>
        <source>ctrl+up/down: change calendar hour</source>
        <translation>Strg+Pfeil nach oben/unten: Stunde ändern</translation>
    </message>
    <message>
        <source>ctrl+right/left: change calendar minute</source>
        <translation>Strg+Pfeil nach rechts/links: Minute ändern</translation>
    </message>
    <message>
        <source>Backups</source>
        <translation>Sicherungen</translation>
    </message>
    <message>
        <source>Newest backup: </source>
        <translation>Neueste Sicherung: </translation>
    </message>
    <message>
        <source>No backup yet.</source>
        <translation>Noch keine Sicherung.</translation>
    </message>
    <message>
        <source>Back up now</source>
        <translation>Jetzt sichern</translation>
    </message>
    <message>
        <source>Restore…</source>
        <translation>Wiederherstellen …</translation>
    </message>
    <message>
        <source>Database path:</source>
        <translation>Datenbankpfad:</translation>
    </message>
    <message>
        <source>Choose DB</source>
        <translation>Datenbank wählen</translation>
    </message>
    <message>
        <source>Use default</source>
        <translation>Standard verwenden</translation>
    </message>
    <message>
        <source>Restart the app to use a changed database path.</source>
        <translation>Starten Sie die App neu, um einen geänderten Datenbankpfad zu verwenden.</translation>
    </message>
    <message>
        <source>Restore a backup</source>
        <translation>Sicherung wiederherstellen</translation>
    </message>
    <message>
        <source>Backup</source>
        <translation>Sicherung</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message>
        <source>Choose database</source>
        <translation>Datenbank wählen</translation>
    </message>
    <message>
        <source>SQLite database (*.db *.sqlite *.sqlite3)</source>
        <translation>SQLite-Datenbank (*.db *.sqlite *.sqlite3)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Your tasks, customers and sync state are put back as the backup holds them; other accounts of this database keep theirs. The data now in use is kept beside the database as a .before-restore file; Dayledger then starts again.</source>
        <translation>Ihre Aufgaben, Kunden und Ihr Synchronisationsstand werden so zurückgeholt, wie die Sicherung sie enthält; andere Konten dieser Datenbank behalten ihre. Die jetzt verwendeten Daten bleiben als .before-restore-Datei neben der Datenbank erhalten; danach startet Dayledger neu.</translation>
    </message>
</context>
<context>
    <name>SortHeader</name>
    <message>
        <source>sorted descending</source>
        <translation>absteigend sortiert</translation>
    </message>
    <message>
        <source>sorted ascending</source>
        <translation>aufsteigend sortiert</translation>
    </message>
</context>
<context>
    <name>StorageFault</name>
    <message>
        <source>the database is busy.</source>
        <translation>die Datenbank ist belegt.</translation>
    </message>
    <message>
        <source>the database is damaged.</source>
        <translation>die Datenbank ist beschädigt.</translation>
    </message>
    <message>
        <source>the database is read-only.</source>
        <translation>die Datenbank ist schreibgeschützt.</translation>
    </message>
    <message>
        <source>the disk is full.</source>
        <translation>der Datenträger ist voll.</translation>
    </message>
    <message>
        <source>the database reported an error.</source>
        <translation>die Datenbank hat einen Fehler gemeldet.</translation>
    </message>
    <message>
        <source>The database file is damaged: restore a backup in Settings (Restore…).</source>
        <translation>Die Datenbankdatei ist beschädigt: Stellen Sie in den Einstellungen eine Sicherung wieder her (Wiederherstellen …).</translation>
    </message>
    <message>
        <source>This database is read-only: changes cannot be saved.</source>
        <translation>Diese Datenbank ist schreibgeschützt: Änderungen können nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>a backup is being restored; try again in a moment.</source>
        <translation>eine Sicherung wird gerade wiederhergestellt; bitte gleich noch einmal versuchen.</translation>
    </message>
    <message>
        <source>The database file was removed or replaced while Dayledger was running</source>
        <translation>Die Datenbankdatei wurde entfernt oder ersetzt, während Dayledger lief</translation>
    </message>
</context>
<context>
    <name>SyncEngine</name>
    <message>
        <source>Server not found: check the server address.</source>
        <translation>Server nicht gefunden: Prüfen Sie die Serveradresse.</translation>
    </message>
    <message>
        <source>The server does not answer.</source>
        <translation>Der Server antwortet nicht.</translation>
    </message>
    <message>
        <source>Certificate not trusted: the server&apos;s certificate cannot be verified.</source>
        <translation>Zertifikat nicht vertrauenswürdig: Das Zertifikat des Servers lässt sich nicht prüfen.</translation>
    </message>
    <message>
        <source>The sync was stopped.</source>
        <translation>Die Synchronisierung wurde angehalten.</translation>
    </message>
    <message>
        <source>Wrong password: the server refused the user name or password.</source>
        <translation>Falsches Passwort: Der Server hat Benutzername oder Passwort abgelehnt.</translation>
    </message>
    <message>
        <source>The server does not let this user reach the list.</source>
        <translation>Der Server gewährt diesem Benutzer keinen Zugriff auf die Liste.</translation>
    </message>
    <message>
        <source>The server refused %1 (HTTP %2).</source>
        <translation>Der Server hat %1 abgelehnt (HTTP %2).</translation>
    </message>
    <message>
        <source>The tasks cannot be written: %1</source>
        <translation>Die Aufgaben können nicht geschrieben werden: %1</translation>
    </message>
    <message>
        <source>No list is chosen for the sync.</source>
        <translation>Für die Synchronisierung ist keine Liste gewählt.</translation>
    </message>
    <message>
        <source>the list of changes</source>
        <translation>die Liste der Änderungen</translation>
    </message>
    <message>
        <source>The list was deleted on the server: choose or create another in Settings.</source>
        <translation>Die Liste wurde auf dem Server gelöscht: Wählen oder erstellen Sie in den Einstellungen eine andere.</translation>
    </message>
    <message>
        <source>reading the list</source>
        <translation>das Lesen der Liste</translation>
    </message>
    <message>
        <source>listing the tasks</source>
        <translation>das Auflisten der Aufgaben</translation>
    </message>
    <message>
        <source>sending the changed tasks</source>
        <translation>das Senden der geänderten Aufgaben</translation>
    </message>
    <message>
        <source>%1 (conflict copy)</source>
        <translation>%1 (Konfliktkopie)</translation>
    </message>
    <message>
        <source>a delete</source>
        <translation>ein Löschen</translation>
    </message>
    <message>
        <source>an upload</source>
        <translation>ein Hochladen</translation>
    </message>
    <message>
        <source>reading a task changed meanwhile</source>
        <translation>das Lesen einer inzwischen geänderten Aufgabe</translation>
    </message>
    <message>
        <source>The server&apos;s answer was too large</source>
        <translation>Die Antwort des Servers war zu groß</translation>
    </message>
    <message>
        <source>The server sent the sync on to another host, %1: the password goes only to the server address in Settings.</source>
        <translation>Der Server hat die Synchronisierung an einen anderen Host weitergeleitet, %1: Das Passwort geht nur an die Serveradresse in den Einstellungen.</translation>
    </message>
</context>
<context>
    <name>SyncService</name>
    <message>
        <source>The sync needs a user name.</source>
        <translation>Die Synchronisierung braucht einen Benutzernamen.</translation>
    </message>
    <message>
        <source>No task list yet: create one.</source>
        <translation>Noch keine Aufgabenliste: Legen Sie eine an.</translation>
    </message>
    <message>
        <source>Syncing…</source>
        <translation>Wird synchronisiert …</translation>
    </message>
    <message>
        <source>Sync: choose a list in Settings</source>
        <translation>Synchronisierung: Wählen Sie in den Einstellungen eine Liste</translation>
    </message>
    <message>
        <source>Sync: enter the password in Settings</source>
        <translation>Synchronisierung: Geben Sie in den Einstellungen das Passwort ein</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) waiting</source>
        <translation>
            <numerusform>%n Änderung wartet</numerusform>
            <numerusform>%n Änderungen warten</numerusform>
        </translation>
    </message>
    <message>
        <source>Offline – %1</source>
        <translation>Offline – %1</translation>
    </message>
    <message>
        <source>Synced %1</source>
        <translation>Synchronisiert um %1</translation>
    </message>
    <message>
        <source>Not synced yet</source>
        <translation>Noch nicht synchronisiert</translation>
    </message>
    <message numerus="yes">
        <source>%n conflict copy(s) made</source>
        <translation>
            <numerusform>%n Konfliktkopie angelegt</numerusform>
            <numerusform>%n Konfliktkopien angelegt</numerusform>
        </translation>
    </message>
    <message>
        <source>the same task is also in %1 on the server: that copy is left alone</source>
        <translation>dieselbe Aufgabe liegt auf dem Server auch in %1: diese Kopie bleibt unberührt</translation>
    </message>
    <message numerus="yes">
        <source>%n change(s) not taken by the server, sent again in a minute</source>
        <translation>
            <numerusform>%n Änderung vom Server nicht angenommen, in einer Minute erneut gesendet</numerusform>
            <numerusform>%n Änderungen vom Server nicht angenommen, in einer Minute erneut gesendet</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SyncSettings</name>
    <message>
        <source>Sync</source>
        <translation>Synchronisierung</translation>
    </message>
    <message>
        <source>Keep your tasks on a CalDAV server (Radicale, Nextcloud, Fastmail, …) and on every machine that syncs with it.</source>
        <translation>Halten Sie Ihre Aufgaben auf einem CalDAV-Server (Radicale, Nextcloud, Fastmail, …) und auf jedem Rechner, der sich mit ihm synchronisiert.</translation>
    </message>
    <message>
        <source>Server address, e.g. https://dav.example.org/</source>
        <translation>Serveradresse, z. B. https://dav.example.org/</translation>
    </message>
    <message>
        <source>Sync server address</source>
        <translation>Adresse des Synchronisierungsservers</translation>
    </message>
    <message>
        <source>User name on the server</source>
        <translation>Benutzername auf dem Server</translation>
    </message>
    <message>
        <source>Sync user name</source>
        <translation>Benutzername für die Synchronisierung</translation>
    </message>
    <message>
        <source>Password (known)</source>
        <translation>Passwort (bekannt)</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Sync password</source>
        <translation>Passwort für die Synchronisierung</translation>
    </message>
    <message>
        <source>Minutes between syncs</source>
        <translation>Minuten zwischen Synchronisierungen</translation>
    </message>
    <message>
        <source>Minutes between syncs (0: only after changes)</source>
        <translation>Minuten zwischen Synchronisierungen (0: nur nach Änderungen)</translation>
    </message>
    <message>
        <source>Find lists</source>
        <translation>Listen suchen</translation>
    </message>
    <message>
        <source>Create a list named Dayledger</source>
        <translation>Liste namens Dayledger anlegen</translation>
    </message>
    <message>
        <source>List: %1 – %2</source>
        <translation>Liste: %1 – %2</translation>
    </message>
    <message>
        <source>The server&apos;s certificate (SHA-256 %1) is not signed by anyone this machine trusts. Trust it only if your server shows this same fingerprint.</source>
        <translation>Das Zertifikat des Servers (SHA-256 %1) ist von niemandem signiert, dem dieser Rechner vertraut. Vertrauen Sie ihm nur, wenn Ihr Server denselben Fingerabdruck zeigt.</translation>
    </message>
    <message>
        <source>No keyring answers: the password is kept for this session only and asked again next time.</source>
        <translation>Kein Schlüsselbund antwortet: Das Passwort wird nur für diese Sitzung behalten und beim nächsten Mal erneut abgefragt.</translation>
    </message>
    <message>
        <source>Sync now</source>
        <translation>Jetzt synchronisieren</translation>
    </message>
    <message>
        <source>Trust this certificate</source>
        <translation>Diesem Zertifikat vertrauen</translation>
    </message>
    <message>
        <source>Stop syncing</source>
        <translation>Synchronisierung beenden</translation>
    </message>
</context>
<context>
    <name>TaskActionMenu</name>
    <message>
        <source>Open</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>Set pending</source>
        <translation>Als offen markieren</translation>
    </message>
    <message>
        <source>Set done</source>
        <translation>Als erledigt markieren</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>TaskDialog</name>
    <message>
        <source>task name and expire date are required</source>
        <translation>Aufgabenname und Fälligkeitsdatum sind erforderlich</translation>
    </message>
    <message>
        <source>Could not save the task.</source>
        <translation>Die Aufgabe konnte nicht gespeichert werden.</translation>
    </message>
    <message>
        <source>Could not delete the task.</source>
        <translation>Die Aufgabe konnte nicht gelöscht werden.</translation>
    </message>
    <message>
        <source>Selected customer not found</source>
        <translation>Der gewählte Kunde wurde nicht gefunden</translation>
    </message>
    <message>
        <source>New task</source>
        <translation>Neue Aufgabe</translation>
    </message>
    <message>
        <source>Edit task</source>
        <translation>Aufgabe bearbeiten</translation>
    </message>
    <message>
        <source>Select customer...</source>
        <translation>Kunde auswählen …</translation>
    </message>
    <message>
        <source>✕</source>
        <translation>✕</translation>
    </message>
    <message>
        <source>Remove customer</source>
        <translation>Kunde entfernen</translation>
    </message>
    <message>
        <source>📝</source>
        <translation>📝</translation>
    </message>
    <message>
        <source>Open customer</source>
        <translation>Kunde öffnen</translation>
    </message>
    <message>
        <source>Task name</source>
        <translation>Aufgabenname</translation>
    </message>
    <message>
        <source>Expire at (pick date &amp; time)</source>
        <translation>Fällig am (Datum und Uhrzeit wählen)</translation>
    </message>
    <message>
        <source>Add minutes</source>
        <translation>+ Minuten</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Stufe</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Erledigt</translation>
    </message>
    <message>
        <source>Add some notes here...</source>
        <translation>Hier Notizen eingeben …</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Discard changes?</source>
        <translation>Änderungen verwerfen?</translation>
    </message>
    <message>
        <source>The changes in this task have not been saved.</source>
        <translation>Die Änderungen an dieser Aufgabe wurden nicht gespeichert.</translation>
    </message>
</context>
<context>
    <name>TaskExchange</name>
    <message>
        <source>Another long task is under way; try again when it is done.</source>
        <translation>Ein anderer langer Vorgang läuft gerade; versuchen Sie es erneut, wenn er fertig ist.</translation>
    </message>
    <message>
        <source>Exporting tasks</source>
        <translation>Aufgaben werden exportiert</translation>
    </message>
    <message numerus="yes">
        <source>Exported %n task(s) to %1.</source>
        <translation>
            <numerusform>%n Aufgabe nach %1 exportiert.</numerusform>
            <numerusform>%n Aufgaben nach %1 exportiert.</numerusform>
        </translation>
    </message>
    <message>
        <source>Importing tasks</source>
        <translation>Aufgaben werden importiert</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
</context>
<context>
    <name>TaskExchangeControls</name>
    <message>
        <source>Export…</source>
        <translation>Exportieren …</translation>
    </message>
    <message>
        <source>Import…</source>
        <translation>Importieren …</translation>
    </message>
    <message>
        <source>Export tasks</source>
        <translation>Aufgaben exportieren</translation>
    </message>
    <message>
        <source>All my tasks</source>
        <translation>Alle meine Aufgaben</translation>
    </message>
    <message>
        <source>Only the tasks of the current search and filters</source>
        <translation>Nur die Aufgaben der aktuellen Suche und Filter</translation>
    </message>
    <message>
        <source>Export tasks to an iCalendar file</source>
        <translation>Aufgaben in eine iCalendar-Datei exportieren</translation>
    </message>
    <message>
        <source>iCalendar files (*.ics)</source>
        <translation>iCalendar-Dateien (*.ics)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Import tasks from an iCalendar file</source>
        <translation>Aufgaben aus einer iCalendar-Datei importieren</translation>
    </message>
    <message>
        <source>Importing tasks…</source>
        <translation>Aufgaben werden importiert …</translation>
    </message>
    <message>
        <source>Exporting tasks…</source>
        <translation>Aufgaben werden exportiert …</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Erledigt</translation>
    </message>
    <message>
        <source>Not done</source>
        <translation>Nicht erledigt</translation>
    </message>
</context>
<context>
    <name>TaskImportBatches</name>
    <message>
        <source>The search keys cannot be made.</source>
        <translation>Die Suchschlüssel können nicht erstellt werden.</translation>
    </message>
</context>
<context>
    <name>TaskService</name>
    <message>
        <source>Could not search</source>
        <translation>Die Suche ist nicht möglich</translation>
    </message>
    <message>
        <source>Could not read the tasks</source>
        <translation>Die Aufgaben konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>the task no longer exists.</source>
        <translation>die Aufgabe gibt es nicht mehr.</translation>
    </message>
    <message>
        <source>Could not save the task</source>
        <translation>Die Aufgabe konnte nicht gespeichert werden</translation>
    </message>
    <message>
        <source>Could not delete the task</source>
        <translation>Die Aufgabe konnte nicht gelöscht werden</translation>
    </message>
    <message>
        <source>Could not delete the done tasks</source>
        <translation>Die erledigten Aufgaben konnten nicht gelöscht werden</translation>
    </message>
    <message>
        <source>Could not read the task</source>
        <translation>Die Aufgabe konnte nicht gelesen werden</translation>
    </message>
    <message numerus="yes">
        <source>Deleting %Ln done task(s)…</source>
        <translation>
            <numerusform>%Ln erledigte Aufgabe wird gelöscht…</numerusform>
            <numerusform>%Ln erledigte Aufgaben werden gelöscht…</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TaskTableModel</name>
    <message>
        <source>%1d %2h</source>
        <comment>days and hours until due</comment>
        <translation>%1 T %2 h</translation>
    </message>
    <message>
        <source>ID</source>
        <translation>ID</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Stufe</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Erledigt</translation>
    </message>
    <message>
        <source>Expire at</source>
        <translation>Fällig am</translation>
    </message>
    <message>
        <source>Created at</source>
        <translation>Angelegt am</translation>
    </message>
</context>
<context>
    <name>TaskVtodoMapper</name>
    <message>
        <source>%1 &quot;%2&quot; is not a real date and time.</source>
        <translation>%1 „%2“ ist kein gültiges Datum mit Uhrzeit.</translation>
    </message>
    <message>
        <source>PRIORITY %1 is not a number from 0 to 9.</source>
        <translation>PRIORITY %1 ist keine Zahl von 0 bis 9.</translation>
    </message>
    <message>
        <source>PRIORITY &quot;%1&quot; is not a whole number.</source>
        <translation>PRIORITY „%1“ ist keine ganze Zahl.</translation>
    </message>
    <message>
        <source>DURATION &quot;%1&quot; is not a length of time.</source>
        <translation>DURATION „%1“ ist keine Zeitdauer.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is no iCalendar line.</source>
        <translation>„%1“ ist keine iCalendar-Zeile.</translation>
    </message>
</context>
<context>
    <name>TasksDialog</name>
    <message>
        <source>Sunday</source>
        <translation>Sonntag</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>Montag</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>Dienstag</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>Mittwoch</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>Donnerstag</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>Freitag</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>Samstag</translation>
    </message>
    <message>
        <source>No tasks for this date</source>
        <translation>Keine Aufgaben an diesem Tag</translation>
    </message>
    <message numerus="yes">
        <source>%n task(s)</source>
        <translation>
            <numerusform>%n Aufgabe</numerusform>
            <numerusform>%n Aufgaben</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TasksPage</name>
    <message>
        <source>Search by task id/name or customer name...</source>
        <translation>ID, Name, Kunde suchen …</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Erledigt</translation>
    </message>
    <message>
        <source>Pending</source>
        <translation>Offen</translation>
    </message>
    <message>
        <source>Low</source>
        <translation>Niedrig</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>High</source>
        <translation>Hoch</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filtern</translation>
    </message>
    <message>
        <source>Expire from</source>
        <translation>Fällig ab</translation>
    </message>
    <message>
        <source>Expire to</source>
        <translation>Fällig bis</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Zurücksetzen</translation>
    </message>
    <message>
        <source>New</source>
        <translation>Neu</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete done</source>
        <translation>Erledigte löschen</translation>
    </message>
    <message>
        <source>Prev</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Page </source>
        <translation>Seite </translation>
    </message>
    <message>
        <source> / </source>
        <translation> / </translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Low: </source>
        <translation>Niedrig: </translation>
    </message>
    <message>
        <source>Medium: </source>
        <translation>Mittel: </translation>
    </message>
    <message>
        <source>High: </source>
        <translation>Hoch: </translation>
    </message>
    <message>
        <source>Done: </source>
        <translation>Erledigt: </translation>
    </message>
    <message>
        <source>Pending: </source>
        <translation>Offen: </translation>
    </message>
    <message>
        <source>Total: </source>
        <translation>Gesamt: </translation>
    </message>
    <message>
        <source>Page size</source>
        <translation>Seitengröße</translation>
    </message>
    <message>
        <source>Confirm deletion</source>
        <translation>Löschen bestätigen</translation>
    </message>
    <message numerus="yes">
        <source>Delete all %n done task(s)?</source>
        <translation>
            <numerusform>%n erledigte Aufgabe löschen?</numerusform>
            <numerusform>Alle %n erledigten Aufgaben löschen?</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Undo brings them back for %n second(s).</source>
        <translation>
            <numerusform>Mit „Rückgängig“ lassen sie sich %n Sekunde lang zurückholen.</numerusform>
            <numerusform>Mit „Rückgängig“ lassen sie sich %n Sekunden lang zurückholen.</numerusform>
        </translation>
    </message>
    <message>
        <source>Tasks</source>
        <translation>Aufgaben</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ja</translation>
    </message>
    <message>
        <source>no</source>
        <translation>nein</translation>
    </message>
</context>
<context>
    <name>TextUtil</name>
    <message>
        <source>done</source>
        <translation>erledigt</translation>
    </message>
    <message>
        <source>overdue</source>
        <translation>überfällig</translation>
    </message>
    <message>
        <source>%1 %2, row %3 of %4</source>
        <translation>%1 %2, Zeile %3 von %4</translation>
    </message>
</context>
<context>
    <name>Toast</name>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>Snooze 10 min</source>
        <translation>10 Min. schlummern</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Ausblenden</translation>
    </message>
</context>
<context>
    <name>UndoBar</name>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Ctrl+Z</source>
        <translation>Strg+Z</translation>
    </message>
    <message>
        <source>✕</source>
        <translation>✕</translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation>Ausblenden</translation>
    </message>
</context>
<context>
    <name>UnsavedPrompt</name>
    <message>
        <source>Save</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>Verwerfen</translation>
    </message>
    <message>
        <source>Keep editing</source>
        <translation>Weiter bearbeiten</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Dayledger is already running: its window was brought forward.</source>
        <translation>Dayledger läuft bereits: Sein Fenster wurde nach vorn geholt.</translation>
    </message>
    <message>
        <source>Dayledger is already running but does not answer.</source>
        <translation>Dayledger läuft bereits, antwortet aber nicht.</translation>
    </message>
</context>
</TS>
