<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Accessibility</name>
    <message>
        <source>Open items</source>
        <translation>Offene Einträge</translation>
    </message>
    <message numerus="yes">
        <source>%n items</source>
        <translation>
            <numerusform>%n Eintrag</numerusform>
            <numerusform>%n Einträge</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>AccountNotices</name>
    <message>
        <source>The remembered accounts could not be opened: the secret store did not give their key.</source>
        <translation>Die gespeicherten Konten konnten nicht geöffnet werden: Der Schlüsselbund hat ihren Schlüssel nicht herausgegeben.</translation>
    </message>
    <message>
        <source>The remembered accounts could not be opened, and their file could not be moved aside.</source>
        <translation>Die gespeicherten Konten konnten nicht geöffnet werden, und ihre Datei ließ sich nicht beiseitelegen.</translation>
    </message>
    <message>
        <source>The remembered accounts could not be opened (another key, or a damaged file); the file was kept as %1. Sign in again.</source>
        <translation>Die gespeicherten Konten konnten nicht geöffnet werden (anderer Schlüssel oder beschädigte Datei); die Datei wurde als %1 aufbewahrt. Bitte melden Sie sich erneut an.</translation>
    </message>
    <message>
        <source>the remembered accounts could not be opened, so their file was left as it was</source>
        <translation>die gespeicherten Konten konnten nicht geöffnet werden, daher blieb ihre Datei unverändert</translation>
    </message>
    <message>
        <source>the secret store did not give the key to seal them</source>
        <translation>der Schlüsselbund hat den Schlüssel zum Versiegeln nicht herausgegeben</translation>
    </message>
    <message>
        <source>Signed in, but this account could not be remembered: %1</source>
        <translation>Angemeldet, aber dieses Konto konnte nicht gespeichert werden: %1</translation>
    </message>
</context>
<context>
    <name>Autostart</name>
    <message>
        <source>Start at login was not set: the program&apos;s path holds control characters (%1).</source>
        <translation>Der Start bei der Anmeldung wurde nicht eingerichtet: Der Pfad des Programms enthält Steuerzeichen (%1).</translation>
    </message>
    <message>
        <source>Could not change the start at login.</source>
        <translation>Der Start bei der Anmeldung konnte nicht geändert werden.</translation>
    </message>
    <message>
        <source>Could not remove %1.</source>
        <translation>%1 konnte nicht entfernt werden.</translation>
    </message>
</context>
<context>
    <name>BusyState</name>
    <message>
        <source>Talking to Tovik</source>
        <translation>Verbindung mit Tovik läuft</translation>
    </message>
</context>
<context>
    <name>CardFilter</name>
    <message>
        <source>%1 open</source>
        <extracomment>The list&apos;s count of open items</extracomment>
        <translation>%1 offen</translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <extracomment>While a filter narrows the list: %1 items shown of &quot;%2 open&quot;</extracomment>
        <translation>%1 von %2</translation>
    </message>
</context>
<context>
    <name>CommandDesk</name>
    <message>
        <source>Added #%1 &quot;%2&quot;</source>
        <translation>Hinzugefügt: #%1 „%2“</translation>
    </message>
    <message>
        <source>, due %1</source>
        <translation>, fällig %1</translation>
    </message>
    <message>
        <source>TovikTodo is ending.</source>
        <translation>TovikTodo wird beendet.</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>tovik: %1
Try &apos;tovik --help&apos;.
</source>
        <translation>tovik: %1
Mehr dazu mit „tovik --help“.
</translation>
    </message>
    <message>
        <source>could not read the standard input.</source>
        <translation>die Standardeingabe konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>the standard input holds more than %1 bytes.</source>
        <translation>die Standardeingabe enthält mehr als %1 Bytes.</translation>
    </message>
    <message>
        <source>--add - and --due - cannot both read the standard input.</source>
        <translation>--add - und --due - können nicht beide die Standardeingabe lesen.</translation>
    </message>
    <message>
        <source>--add needs the item&apos;s text.</source>
        <translation>--add braucht den Text des Eintrags.</translation>
    </message>
    <message>
        <source>the item&apos;s text is too long to hand to TovikTodo (at most about %1 KB).</source>
        <translation>der Text des Eintrags ist zu lang, um ihn an TovikTodo zu übergeben (höchstens etwa %1 KB).</translation>
    </message>
    <message>
        <source>TovikTodo: your open items, with reminders.</source>
        <translation>TovikTodo: Ihre offenen Einträge, mit Erinnerungen.</translation>
    </message>
    <message>
        <source>Add an item through the running program and print it. With &quot;-&quot; its text is read from the standard input, where other users cannot see it.</source>
        <translation>Fügt über das laufende Programm einen Eintrag hinzu und gibt ihn aus. Mit „-“ wird sein Text von der Standardeingabe gelesen, wo andere Benutzer ihn nicht sehen können.</translation>
    </message>
    <message>
        <source>title</source>
        <extracomment>The value of --add, as the help names it</extracomment>
        <translation>titel</translation>
    </message>
    <message>
        <source>When the added item is due, in words (&quot;tomorrow 9am&quot;); &quot;-&quot; reads it from the standard input.</source>
        <translation>Wann der hinzugefügte Eintrag fällig ist, in Worten („tomorrow 9am“); „-“ liest es von der Standardeingabe.</translation>
    </message>
    <message>
        <source>when</source>
        <extracomment>The value of --due, as the help names it</extracomment>
        <translation>wann</translation>
    </message>
    <message>
        <source>Open the small add window.</source>
        <translation>Öffnet das kleine Fenster zum Hinzufügen.</translation>
    </message>
    <message>
        <source>Start in the tray without showing the list window.</source>
        <translation>Startet im Infobereich, ohne das Listenfenster zu zeigen.</translation>
    </message>
    <message>
        <source>unexpected argument &apos;%1&apos;.</source>
        <translation>unerwartetes Argument „%1“.</translation>
    </message>
    <message>
        <source>--due goes with --add.</source>
        <translation>--due gibt es nur zusammen mit --add.</translation>
    </message>
    <message>
        <source>--add and --quick-add do not go together.</source>
        <translation>--add und --quick-add lassen sich nicht kombinieren.</translation>
    </message>
</context>
<context>
    <name>DueChoice</name>
    <message>
        <source>Due…</source>
        <translation>Fällig…</translation>
    </message>
    <message>
        <source>Due date</source>
        <translation>Fälligkeit</translation>
    </message>
    <message>
        <source>When is it due?
A date and time, or words like &quot;friday 9am&quot; or &quot;tomorrow&quot;.</source>
        <translation>Wann ist es fällig?
Ein Datum mit Uhrzeit oder Wörter wie „friday 9am“ oder „tomorrow“.</translation>
    </message>
    <message>
        <source>Due %1</source>
        <translation>Fällig %1</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>The server sent something unexpected.</source>
        <translation>Der Server hat etwas Unerwartetes gesendet.</translation>
    </message>
    <message>
        <source>The connection to Tovik is not secure: its certificate is for another name.</source>
        <translation>Die Verbindung zu Tovik ist nicht sicher: Das Zertifikat gilt für einen anderen Namen.</translation>
    </message>
    <message>
        <source>The connection to Tovik is not secure: its certificate is out of date.</source>
        <translation>Die Verbindung zu Tovik ist nicht sicher: Das Zertifikat ist abgelaufen.</translation>
    </message>
    <message>
        <source>The connection to Tovik is not secure: its certificate is not from an authority this computer trusts.</source>
        <translation>Die Verbindung zu Tovik ist nicht sicher: Das Zertifikat stammt nicht von einer Stelle, der dieser Computer vertraut.</translation>
    </message>
    <message>
        <source>The connection to Tovik is not secure: its certificate is not valid.</source>
        <translation>Die Verbindung zu Tovik ist nicht sicher: Das Zertifikat ist ungültig.</translation>
    </message>
    <message>
        <source>Could not reach the proxy %1. Check the proxy settings.</source>
        <translation>Der Proxy %1 ist nicht erreichbar. Prüfen Sie die Proxy-Einstellungen.</translation>
    </message>
    <message>
        <source>TovikTodo has no password that the proxy %1 accepts.</source>
        <translation>TovikTodo hat kein Passwort, das der Proxy %1 annimmt.</translation>
    </message>
    <message>
        <source>Tovik could not be reached through the proxy %1 (it answered %2).</source>
        <translation>Tovik war über den Proxy %1 nicht erreichbar (Antwort: %2).</translation>
    </message>
    <message>
        <source>That address could not be understood.</source>
        <translation>Diese Adresse konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Could not start the request.</source>
        <translation>Die Anfrage konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>Could not reach Tovik. Check your connection.</source>
        <translation>Tovik ist nicht erreichbar. Prüfen Sie Ihre Verbindung.</translation>
    </message>
    <message>
        <source>Tovik did not answer.</source>
        <translation>Tovik hat nicht geantwortet.</translation>
    </message>
    <message>
        <source>Could not reach Tovik (error %1).</source>
        <translation>Tovik ist nicht erreichbar (Fehler %1).</translation>
    </message>
    <message>
        <source>The call was abandoned.</source>
        <translation>Die Anfrage wurde abgebrochen.</translation>
    </message>
    <message>
        <source>The call failed.</source>
        <translation>Die Anfrage ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>That did not work.</source>
        <translation>Das hat nicht geklappt.</translation>
    </message>
    <message>
        <source>The server returned %1.</source>
        <translation>Der Server hat %1 zurückgegeben.</translation>
    </message>
    <message>
        <source>Could not read the accounts file %1: %2</source>
        <translation>Die Kontendatei %1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>The accounts file %1 is not a regular file.</source>
        <translation>Die Kontendatei %1 ist keine reguläre Datei.</translation>
    </message>
    <message>
        <source>Could not save the accounts in %1: %2</source>
        <translation>Die Konten konnten nicht in %1 gespeichert werden: %2</translation>
    </message>
    <message>
        <source>Could not lock the accounts with %1: %2</source>
        <translation>Die Konten konnten nicht mit %1 gesperrt werden: %2</translation>
    </message>
    <message>
        <source>Could not keep the list in %1: %2</source>
        <translation>Die Liste konnte nicht in %1 abgelegt werden: %2</translation>
    </message>
    <message>
        <source>Could not write %1: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>Could not make the folder %1: %2</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>Could not lock the waiting changes with %1: %2</source>
        <translation>Die wartenden Änderungen konnten nicht mit %1 gesperrt werden: %2</translation>
    </message>
    <message>
        <source>Could not remove %1</source>
        <translation>%1 konnte nicht entfernt werden</translation>
    </message>
</context>
<context>
    <name>HandOver</name>
    <message>
        <source>TovikTodo could not be started.</source>
        <translation>TovikTodo konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>TovikTodo is running but does not answer, so the item was not added. Try again once it answers.</source>
        <translation>TovikTodo läuft, antwortet aber nicht; der Eintrag wurde daher nicht hinzugefügt. Versuchen Sie es erneut, sobald es antwortet.</translation>
    </message>
    <message>
        <source>TovikTodo is running but does not answer.</source>
        <translation>TovikTodo läuft, antwortet aber nicht.</translation>
    </message>
    <message>
        <source>TovikTodo took the item, then stopped answering before it said how it went. Look at your list before you add it again.</source>
        <translation>TovikTodo hat den Eintrag angenommen und dann nicht mehr geantwortet, bevor es das Ergebnis mitteilen konnte. Sehen Sie in Ihrer Liste nach, bevor Sie ihn noch einmal hinzufügen.</translation>
    </message>
</context>
<context>
    <name>HomeCheck</name>
    <message>
        <source>TovikTodo cannot start: HOME is not set, so there is no folder to keep its files in.</source>
        <translation>TovikTodo kann nicht starten: HOME ist nicht gesetzt, es gibt also keinen Ordner für seine Dateien.</translation>
    </message>
    <message>
        <source>TovikTodo cannot start: HOME (%1) is not an absolute path.</source>
        <translation>TovikTodo kann nicht starten: HOME (%1) ist kein absoluter Pfad.</translation>
    </message>
    <message>
        <source>TovikTodo cannot start: HOME (%1) is not a folder.</source>
        <translation>TovikTodo kann nicht starten: HOME (%1) ist kein Ordner.</translation>
    </message>
</context>
<context>
    <name>Instance</name>
    <message>
        <source>TovikTodo ended before it answered.</source>
        <translation>TovikTodo wurde beendet, bevor es geantwortet hat.</translation>
    </message>
    <message>
        <source>
  %1 is not a folder of yours that only you can enter</source>
        <translation>
  %1 ist kein eigener Ordner, den nur Sie öffnen können</translation>
    </message>
    <message>
        <source>
  XDG_RUNTIME_DIR (%1) is not a folder of yours that only you can enter</source>
        <translation>
  XDG_RUNTIME_DIR (%1) ist kein eigener Ordner, den nur Sie öffnen können</translation>
    </message>
    <message>
        <source>
  %1 is too long a path for a socket</source>
        <translation>
  %1 ist als Pfad für einen Socket zu lang</translation>
    </message>
    <message>
        <source>TovikTodo has no private folder for the socket its running copy listens on:</source>
        <translation>TovikTodo hat keinen privaten Ordner für den Socket, an dem das laufende Programm lauscht:</translation>
    </message>
    <message>
        <source>TovikTodo did not finish it.</source>
        <translation>TovikTodo hat die Anfrage nicht zu Ende gebracht.</translation>
    </message>
</context>
<context>
    <name>KeyringWait</name>
    <message>
        <source>Waiting for the keyring to unlock…</source>
        <translation>Warten auf das Entsperren des Schlüsselbunds…</translation>
    </message>
</context>
<context>
    <name>ProgramOptions</name>
    <message>
        <source>Remind me when items are due</source>
        <translation>Erinnern, wenn Einträge fällig sind</translation>
    </message>
    <message>
        <source>Start at login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
</context>
<context>
    <name>Prompts</name>
    <message>
        <source>Send it again?</source>
        <translation>Erneut senden?</translation>
    </message>
    <message>
        <source>Send again</source>
        <translation>Erneut senden</translation>
    </message>
    <message>
        <source>Don&apos;t send</source>
        <translation>Nicht senden</translation>
    </message>
    <message>
        <source>Ask later</source>
        <translation>Später fragen</translation>
    </message>
</context>
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <comment>Translate this string to the string &apos;LTR&apos; in left-to-right languages or to &apos;RTL&apos; in right-to-left languages (such as Hebrew and Arabic) to get proper widget layout.</comment>
        <translation>LTR</translation>
    </message>
</context>
<context>
    <name>Reminders</name>
    <message>
        <source>Due now</source>
        <translation>Jetzt fällig</translation>
    </message>
    <message>
        <source>Done</source>
        <extracomment>Button of a reminder: marks the item as done</extracomment>
        <translation>Erledigt</translation>
    </message>
    <message>
        <source>Snooze a day</source>
        <translation>Einen Tag zurückstellen</translation>
    </message>
    <message>
        <source>Show</source>
        <translation>Anzeigen</translation>
    </message>
    <message>
        <source>1 item is overdue</source>
        <translation>1 Eintrag ist überfällig</translation>
    </message>
    <message numerus="yes">
        <source>%n items are overdue</source>
        <translation>
            <numerusform>%n Eintrag ist überfällig</numerusform>
            <numerusform>%n Einträge sind überfällig</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>and %n more</source>
        <translation>
            <numerusform>und %n weiterer</numerusform>
            <numerusform>und %n weitere</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Startup</name>
    <message>
        <source>The remembered accounts in %1 could not be read.</source>
        <translation>Die gespeicherten Konten in %1 konnten nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Its socket could not be opened, so a second start would not find it.</source>
        <translation>Sein Socket konnte nicht geöffnet werden, ein zweiter Start würde es also nicht finden.</translation>
    </message>
    <message>
        <source>TovikTodo cannot go on:
</source>
        <translation>TovikTodo kann nicht weiterarbeiten:
</translation>
    </message>
</context>
<context>
    <name>TAccountSession</name>
    <message>
        <source>TovikTodo ended before Tovik answered; the item may not have been added.</source>
        <translation>TovikTodo wurde beendet, bevor Tovik geantwortet hat; der Eintrag wurde womöglich nicht hinzugefügt.</translation>
    </message>
    <message>
        <source>Updated %1 - checking…</source>
        <translation>Aktualisiert um %1 – wird geprüft…</translation>
    </message>
    <message>
        <source>The list is up to date, but the account could not be remembered: %1</source>
        <translation>Die Liste ist aktuell, aber das Konto konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>Offline since %1. Showing the list as it was.</source>
        <translation>Offline seit %1. Die Liste wird im letzten bekannten Stand gezeigt.</translation>
    </message>
    <message>
        <source>Noted. It is still on the list.</source>
        <translation>Notiert. Der Eintrag bleibt auf der Liste.</translation>
    </message>
    <message>
        <source>Noted work on it. It is still on the list.</source>
        <translation>Aufwand notiert. Der Eintrag bleibt auf der Liste.</translation>
    </message>
    <message>
        <source>Sent a copy to %1. They cannot change it.</source>
        <translation>Eine Kopie wurde an %1 gesendet. Ändern kann sie dort niemand.</translation>
    </message>
</context>
<context>
    <name>TDoubtAsker</name>
    <message>
        <source>TovikTodo</source>
        <translation>TovikTodo</translation>
    </message>
</context>
<context>
    <name>TItemCard</name>
    <message numerus="yes">
        <source>%n updates</source>
        <translation>
            <numerusform>%n Aktualisierung</numerusform>
            <numerusform>%n Aktualisierungen</numerusform>
        </translation>
    </message>
    <message>
        <source>Done</source>
        <extracomment>Menu entry: marks the item as done</extracomment>
        <translation>Erledigt</translation>
    </message>
    <message>
        <source>Snooze a day</source>
        <extracomment>Menu entry: moves the item out of the way until tomorrow</extracomment>
        <translation>Einen Tag zurückstellen</translation>
    </message>
    <message>
        <source>Add Effort…</source>
        <translation>Aufwand eintragen…</translation>
    </message>
    <message>
        <source>Edit…</source>
        <translation>Bearbeiten…</translation>
    </message>
    <message>
        <source>Add to calendar</source>
        <translation>Zum Kalender hinzufügen</translation>
    </message>
    <message>
        <source>Email a copy to…</source>
        <translation>Kopie per E-Mail senden an…</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>waiting to send</source>
        <translation>wartet auf das Senden</translation>
    </message>
    <message>
        <source>number %1</source>
        <extracomment>The item&apos;s number, as a screen reader says it</extracomment>
        <translation>Nummer %1</translation>
    </message>
    <message>
        <source>finished, waiting to send</source>
        <translation>erledigt, wartet auf das Senden</translation>
    </message>
    <message>
        <source>deleted, waiting to send</source>
        <translation>gelöscht, wartet auf das Senden</translation>
    </message>
    <message>
        <source>changed, waiting to send</source>
        <translation>geändert, wartet auf das Senden</translation>
    </message>
    <message>
        <source>long term</source>
        <translation>langfristig</translation>
    </message>
    <message>
        <source>overdue, due %1</source>
        <translation>überfällig, fällig %1</translation>
    </message>
    <message>
        <source>due %1</source>
        <translation>fällig %1</translation>
    </message>
    <message>
        <source>urgent</source>
        <translation>dringend</translation>
    </message>
    <message>
        <source>calendar out of date</source>
        <translation>Kalender veraltet</translation>
    </message>
    <message>
        <source>in calendar</source>
        <translation>im Kalender</translation>
    </message>
    <message numerus="yes">
        <source>%n blocks of effort</source>
        <translation>
            <numerusform>%n Aufwandsblock</numerusform>
            <numerusform>%n Aufwandsblöcke</numerusform>
        </translation>
    </message>
    <message>
        <source>note: %1</source>
        <translation>Notiz: %1</translation>
    </message>
    <message>
        <source>WAITING TO SEND</source>
        <translation>WARTET AUF SENDEN</translation>
    </message>
    <message>
        <source>LONG TERM</source>
        <translation>LANGFRISTIG</translation>
    </message>
    <message>
        <source>OVERDUE · %1</source>
        <translation>ÜBERFÄLLIG · %1</translation>
    </message>
    <message>
        <source>URGENT</source>
        <translation>DRINGEND</translation>
    </message>
    <message>
        <source>CALENDAR OUT OF DATE</source>
        <translation>KALENDER VERALTET</translation>
    </message>
    <message>
        <source>IN CALENDAR</source>
        <translation>IM KALENDER</translation>
    </message>
</context>
<context>
    <name>TOfflineQueue</name>
    <message>
        <source>The changes waiting to be sent could not be read.</source>
        <translation>Die noch zu sendenden Änderungen konnten nicht gelesen werden.</translation>
    </message>
    <message>
        <source>The changes waiting to be sent will be read once the keyring is unlocked.</source>
        <translation>Die noch zu sendenden Änderungen werden gelesen, sobald der Schlüsselbund entsperrt ist.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; may not have been sent: %2</source>
        <translation>„%1“ wurde möglicherweise nicht gesendet: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be sent: %2</source>
        <translation>„%1“ konnte nicht gesendet werden: %2</translation>
    </message>
    <message>
        <source>1 change waiting to be sent</source>
        <translation>1 Änderung wartet auf das Senden</translation>
    </message>
    <message numerus="yes">
        <source>%n changes waiting to be sent</source>
        <translation>
            <numerusform>%n Änderung wartet auf das Senden</numerusform>
            <numerusform>%n Änderungen warten auf das Senden</numerusform>
        </translation>
    </message>
    <message>
        <source>This change is waiting to be sent.</source>
        <translation>Diese Änderung wartet auf das Senden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is waiting to be sent to Tovik.</source>
        <translation>„%1“ wartet darauf, an Tovik gesendet zu werden.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is waiting to be sent to Tovik, but only while TovikTodo runs: %2</source>
        <translation>„%1“ wartet darauf, an Tovik gesendet zu werden, aber nur, solange TovikTodo läuft: %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; may not have been sent to Tovik.</source>
        <translation>„%1“ wurde möglicherweise nicht an Tovik gesendet.</translation>
    </message>
    <message>
        <source>The changes waiting to be sent could not be kept for the next start: %1</source>
        <translation>Die noch zu sendenden Änderungen konnten nicht für den nächsten Start aufbewahrt werden: %1</translation>
    </message>
    <message>
        <source>The changes waiting to be sent could not be marked as being sent, so none was sent; they will be tried again: %1</source>
        <translation>Die noch zu sendenden Änderungen konnten nicht als „wird gesendet“ markiert werden, daher wurde keine gesendet; sie werden erneut versucht: %1</translation>
    </message>
</context>
<context>
    <name>TProgramOptions</name>
    <message>
        <source>Reminders are on for now, but the choice could not be kept in %1.</source>
        <translation>Erinnerungen sind vorerst an, aber die Wahl konnte nicht in %1 gespeichert werden.</translation>
    </message>
    <message>
        <source>Reminders are off for now, but the choice could not be kept in %1.</source>
        <translation>Erinnerungen sind vorerst aus, aber die Wahl konnte nicht in %1 gespeichert werden.</translation>
    </message>
</context>
<context>
    <name>TSessionHost</name>
    <message>
        <source>1 change waiting to be sent was not sent.</source>
        <translation>1 noch zu sendende Änderung wurde nicht gesendet.</translation>
    </message>
    <message>
        <source>%1 changes waiting to be sent were not sent.</source>
        <translation>%1 noch zu sendende Änderungen wurden nicht gesendet.</translation>
    </message>
</context>
<context>
    <name>TfrmChat</name>
    <message>
        <source>The host has turned chat off. What was said stays readable.</source>
        <translation>Der Gastgeber hat den Chat ausgeschaltet. Das bisher Geschriebene bleibt lesbar.</translation>
    </message>
    <message>
        <source>You</source>
        <extracomment>The user, among the chat&apos;s people and as the author of a message</extracomment>
        <translation>Sie</translation>
    </message>
    <message>
        <source> (host)</source>
        <translation> (Gastgeber)</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Nachrichten</translation>
    </message>
    <message>
        <source>Say something to the others</source>
        <translation>Schreiben Sie den anderen etwas</translation>
    </message>
    <message>
        <source>Chat message</source>
        <translation>Chatnachricht</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Turn chat off</source>
        <translation>Chat ausschalten</translation>
    </message>
    <message>
        <source>Turn chat on</source>
        <translation>Chat einschalten</translation>
    </message>
    <message>
        <source>%1 here now</source>
        <translation>%1 gerade hier</translation>
    </message>
    <message>
        <source>The messages may be out of date: %1</source>
        <translation>Die Nachrichten sind womöglich nicht aktuell: %1</translation>
    </message>
</context>
<context>
    <name>TfrmDone</name>
    <message>
        <source>Crossed off</source>
        <extracomment>Title of the window of the finished items</extracomment>
        <translation>Abgehakt</translation>
    </message>
    <message>
        <source>Finished items</source>
        <translation>Erledigte Einträge</translation>
    </message>
    <message>
        <source>Add or edit a note</source>
        <translation>Notiz hinzufügen oder bearbeiten</translation>
    </message>
    <message>
        <source>Put back on the list</source>
        <translation>Zurück auf die Liste</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Note</source>
        <extracomment>Title of the prompt for a finished item&apos;s note</extracomment>
        <translation>Notiz</translation>
    </message>
    <message numerus="yes">
        <source>%n finished</source>
        <translation>
            <numerusform>%n erledigt</numerusform>
            <numerusform>%n erledigt</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>TfrmMain</name>
    <message>
        <source>This device was signed out. Sign in again.</source>
        <translation>Dieses Gerät wurde abgemeldet. Bitte melden Sie sich erneut an.</translation>
    </message>
    <message>
        <source>Accounts</source>
        <translation>Konten</translation>
    </message>
    <message>
        <source>Sign in</source>
        <translation>Anmelden</translation>
    </message>
    <message>
        <source>PRO</source>
        <extracomment>The mark of a paid account beside the count of open items</extracomment>
        <translation>PRO</translation>
    </message>
    <message>
        <source>Sign in to TovikTodo first.</source>
        <translation>Melden Sie sich zuerst bei TovikTodo an.</translation>
    </message>
    <message>
        <source>Delete this item?</source>
        <translation>Diesen Eintrag löschen?</translation>
    </message>
    <message>
        <source>It will be gone from the list for good.</source>
        <translation>Er verschwindet endgültig von der Liste.</translation>
    </message>
    <message>
        <source>Edit item</source>
        <translation>Eintrag bearbeiten</translation>
    </message>
    <message>
        <source>What it says</source>
        <extracomment>Label of the item&apos;s text in the edit prompt</extracomment>
        <translation>Text des Eintrags</translation>
    </message>
    <message>
        <source>Note (optional)</source>
        <translation>Notiz (optional)</translation>
    </message>
    <message>
        <source>Email a copy</source>
        <translation>Kopie per E-Mail senden</translation>
    </message>
    <message>
        <source>Send it to</source>
        <translation>Senden an</translation>
    </message>
    <message>
        <source>A note to go with it (optional)</source>
        <translation>Eine Nachricht dazu (optional)</translation>
    </message>
    <message>
        <source>Crossed off</source>
        <extracomment>Button: opens the window of the finished items</extracomment>
        <translation>Abgehakt</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>Nothing open. Nothing will be emailed until you add something.</source>
        <translation>Nichts offen. Es werden keine E-Mails verschickt, bis Sie etwas hinzufügen.</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>Filter the list</source>
        <translation>Liste filtern</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Shows only the items whose title or note holds this text</source>
        <translation>Zeigt nur die Einträge, deren Titel oder Notiz diesen Text enthält</translation>
    </message>
    <message>
        <source>call the dentist tomorrow 9am</source>
        <extracomment>An example of an item typed with its due time, in the box where items are typed. Tovik reads due times in English only, so &quot;tomorrow 9am&quot; stays as it is.</extracomment>
        <translation>Zahnarzt anrufen tomorrow 9am</translation>
    </message>
    <message>
        <source>New item</source>
        <translation>Neuer Eintrag</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Calendar files open from the email or the web for now.</source>
        <translation>Kalenderdateien lassen sich vorerst aus der E-Mail oder im Web öffnen.</translation>
    </message>
    <message>
        <source>Clear the filter</source>
        <translation>Filter leeren</translation>
    </message>
    <message>
        <source>Nothing was changed: the account changed while the question was open.</source>
        <translation>Nichts wurde geändert: Das Konto hat gewechselt, während die Frage offen war.</translation>
    </message>
</context>
<context>
    <name>TfrmProgress</name>
    <message>
        <source>How much effort was that?</source>
        <translation>Wie viel Aufwand war das?</translation>
    </message>
    <message>
        <source>How much did you get done just now?  ·  </source>
        <translation>Wie viel haben Sie gerade geschafft?  ·  </translation>
    </message>
    <message>
        <source>a little</source>
        <extracomment>The smallest of five sizes of effort; the next are &quot;a bit&quot;, &quot;a fair chunk&quot;, &quot;a lot&quot;, &quot;a big push&quot;</extracomment>
        <translation>ein wenig</translation>
    </message>
    <message>
        <source>a bit</source>
        <translation>etwas</translation>
    </message>
    <message>
        <source>a fair chunk</source>
        <translation>ein gutes Stück</translation>
    </message>
    <message>
        <source>a lot</source>
        <translation>viel</translation>
    </message>
    <message>
        <source>a big push</source>
        <translation>ein großer Schritt</translation>
    </message>
    <message>
        <source>Add effort</source>
        <translation>Aufwand eintragen</translation>
    </message>
    <message>
        <source>what the effort went on (optional)</source>
        <translation>wofür der Aufwand war (optional)</translation>
    </message>
    <message>
        <source>Effort note</source>
        <translation>Notiz zum Aufwand</translation>
    </message>
    <message>
        <source>Note it</source>
        <extracomment>Button: records the effort chosen</extracomment>
        <translation>Eintragen</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>TfrmQuickAdd</name>
    <message>
        <source>Add an item</source>
        <translation>Eintrag hinzufügen</translation>
    </message>
    <message>
        <source>call the dentist tomorrow 9am</source>
        <extracomment>An example of an item typed with its due time. Tovik reads due times in English only, so &quot;tomorrow 9am&quot; stays as it is.</extracomment>
        <translation>Zahnarzt anrufen tomorrow 9am</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
</context>
<context>
    <name>TfrmSignIn</name>
    <message>
        <source>Accounts</source>
        <translation>Konten</translation>
    </message>
    <message>
        <source>The todo list that comes to you. Sign in to run it from here.</source>
        <translation>Die Aufgabenliste, die zu Ihnen kommt. Melden Sie sich an, um sie von hier aus zu führen.</translation>
    </message>
    <message>
        <source>EMAIL</source>
        <translation>E-MAIL</translation>
    </message>
    <message>
        <source>Email</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <source>PASSWORD</source>
        <translation>PASSWORT</translation>
    </message>
    <message>
        <source>Email me a code</source>
        <translation>Code per E-Mail senden</translation>
    </message>
    <message>
        <source>I have a password</source>
        <translation>Ich habe ein Passwort</translation>
    </message>
    <message>
        <source>ON THIS PC</source>
        <extracomment>Caption, in capitals, of the accounts remembered on this computer</extracomment>
        <translation>AUF DIESEM PC</translation>
    </message>
    <message>
        <source>Accounts on this PC</source>
        <translation>Konten auf diesem PC</translation>
    </message>
    <message>
        <source>Use this one</source>
        <extracomment>Button: switches to the account chosen in the list above</extracomment>
        <translation>Dieses verwenden</translation>
    </message>
    <message>
        <source>Sign out</source>
        <translation>Abmelden</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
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
        <source>Email me a code instead</source>
        <translation>Lieber einen Code per E-Mail</translation>
    </message>
    <message>
        <source>Only works once this address has been verified with a code.</source>
        <translation>Funktioniert erst, wenn diese Adresse mit einem Code bestätigt wurde.</translation>
    </message>
    <message>
        <source>SIX-DIGIT CODE</source>
        <translation>SECHSSTELLIGER CODE</translation>
    </message>
    <message>
        <source>Six-digit code</source>
        <translation>Sechsstelliger Code</translation>
    </message>
    <message>
        <source>Use a different address</source>
        <translation>Andere Adresse verwenden</translation>
    </message>
    <message>
        <source>That does not look like an email address.</source>
        <translation>Das sieht nicht nach einer E-Mail-Adresse aus.</translation>
    </message>
    <message>
        <source>Code sent to %1. It lasts 15 minutes.</source>
        <translation>Code an %1 gesendet. Er gilt 15 Minuten.</translation>
    </message>
    <message>
        <source>Signed out on this PC.</source>
        <translation>Auf diesem PC abgemeldet.</translation>
    </message>
</context>
<context>
    <name>TovikDock</name>
    <message>
        <source>Show list</source>
        <translation>Liste anzeigen</translation>
    </message>
    <message>
        <source>Add an item…</source>
        <translation>Eintrag hinzufügen…</translation>
    </message>
    <message>
        <source>Crossed off</source>
        <extracomment>Menu entry: opens the window of the finished items</extracomment>
        <translation>Abgehakt</translation>
    </message>
    <message>
        <source>Chat</source>
        <translation>Chat</translation>
    </message>
    <message>
        <source>Quit TovikTodo</source>
        <translation>TovikTodo beenden</translation>
    </message>
</context>
<context>
    <name>TrayBadge</name>
    <message>
        <source>%1 open, %2 overdue</source>
        <translation>%1 offen, %2 überfällig</translation>
    </message>
</context>
<context>
    <name>UndoOffer</name>
    <message>
        <source>Finished &quot;%1&quot;.</source>
        <translation>„%1“ erledigt.</translation>
    </message>
    <message>
        <source>Snoozed &quot;%1&quot;.</source>
        <translation>„%1“ zurückgestellt.</translation>
    </message>
</context>
<context>
    <name>tovik::TAccountSession</name>
    <message>
        <source>The list is up to date, but this computer could not keep a copy: %1</source>
        <translation>Die Liste ist aktuell, aber dieser Computer konnte keine Kopie davon aufbewahren: %1</translation>
    </message>
</context>
<context>
    <name>tovik::TAppearance</name>
    <message>
        <source>Appearance</source>
        <translation>Darstellung</translation>
    </message>
    <message>
        <source>System</source>
        <translation>Wie das System</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>The appearance is changed for now, but the choice could not be kept in %1.</source>
        <translation>Die Darstellung ist vorerst geändert, aber die Wahl konnte nicht in %1 gespeichert werden.</translation>
    </message>
</context>
</TS>
