<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AccountTroubleView</name>
    <message>
        <source>%1 on %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail account %1 cannot be checked: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail account %1 is checked again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail account troubles</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CheckResultPanel</name>
    <message>
        <source>%1, %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Read %n</source>
        <comment>messages read on the page</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>deleted %n</source>
        <comment>spam messages deleted</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>unknown %n</source>
        <comment>messages no rule knows</comment>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Quellix cannot read this page&apos;s messages: no layout for %1; see Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>this page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The webmail asks you to sign in again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LoopStatusView</name>
    <message>
        <source>Quellix — loop on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quellix — loop off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it met problems</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n spam deleted</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>%1; last check %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The loop cannot press &quot;Check Mail&quot;: the page has no check-mail button. Are you signed in to the inbox?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last two checks of the inbox failed; the loop goes on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The webmail asks you to sign in again: the loop cannot check the inbox until you do.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MailboxDescriptionText</name>
    <message>
        <source>no encryption (this computer only)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none yet; %1 will be created when the first message is removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server: %1, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mailbox %1: %2 message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mailbox %1: %2 messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trash: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moving to the Trash: in one step (MOVE)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moving to the Trash: copy, then remove (the server has no MOVE)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New mail: reported at once (IDLE)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New mail: found by asking now and then (the server has no IDLE)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TrayNotice</name>
    <message>
        <source>Quellix keeps running in the tray, and the loop goes on checking. Click its icon to bring the window back; &quot;Exit&quot; in the File menu or the tray menu ends it.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WindowAccountHost</name>
    <message>
        <source>%1 Press &quot;Run&quot; to see the certificate and accept it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 Press &quot;Run&quot; to sign in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail account %1 needs you to sign in with its provider. Sign in now in your browser?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::app</name>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This program is already started !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other users may write in the program folder &quot;%1&quot;, where they could change your rule lists or read your log. Quellix keeps your files in &quot;%2&quot; instead and leaves those in &quot;%1&quot; as they are: move your lists over once you have checked them, or make the program folder yours alone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quellix left out these layout files, which it cannot read; pages of their sites are not checked:%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::AboutBox</name>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quellix</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copyright © the Quellix developers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Made by the Quellix project. Removes spam from your webmail inbox.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Visit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>to check for a newer version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::AccountPasswordPrompt</name>
    <message>
        <source>Password of %1 on the mail server %2:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::AccountsDialog</name>
    <message>
        <source>Mail accounts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accounts:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Security:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TLS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>STARTTLS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None (this computer only)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Server:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty: as kept, or asked for</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mailbox:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 on %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1. Quellix keeps the password until it ends.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove the mail account %1? Quellix forgets its password and where its checks left off.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Testing the connection to %1…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This desktop has no secret service to keep passwords in. Quellix keeps the password in memory until it ends, and asks for it again after the next start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill in the server: its name or address.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill in the user name the server knows you by.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill in the mailbox to check; for most accounts it is INBOX.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Without security the password would cross the network for anyone to read, so Quellix allows it only to this computer (127.0.0.1, ::1 or localhost). Choose TLS or STARTTLS for %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No mail account yet. To add one, type its e-mail address below and press &quot;Add&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E-mail address:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>you@example.org</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The mail account %1 has changes that are not saved. Save them?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new mail account is not saved yet. Save it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign-in:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Client id:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Looking up the server of %1…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quellix found nothing about the server of %1: fill in the server, port and security your provider gives.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings for %1 were found in %2, but the form was changed meanwhile and is left as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filled in from %1; change whatever is not right.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In the browser (OAuth 2.0)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign-in cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fill in the client id the provider registered Quellix under.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel sign-in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed in. &quot;Test&quot; connects with this sign-in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not signed in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sign in first: press &quot;Sign in…&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quellix left out these provider files, which it cannot read:%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1. Quellix keeps the sign-in until it ends.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs signing in again: %1 Press &quot;Sign in…&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Failing since %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not checked yet since Quellix started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last checked %1: %2 judged, %3 moved to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for you to sign in in your browser; Quellix waits up to %1 minutes…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Renewing the sign-in at the provider…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sign-in could not be renewed: %1 Press &quot;Sign in…&quot; to sign in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Client secret:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only where the provider gives one with the id (Google does)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The provider signs you in for a program it knows by its client id. Unless this Quellix was built with one, register it with the provider as a desktop app (a public client whose redirect goes to http://127.0.0.1) and enter the id it gives here, with the client secret where it gives one too.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quellix could not test the connection because of a fault of its own: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::AddDialog</name>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::AddEntryDialog</name>
    <message>
        <source>Add the sender&apos;s address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add the sender&apos;s domain</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::AddFilterDialog</name>
    <message>
        <source>Add filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spam list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not spam list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Friends list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not friend list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exact match if checked.  If unchecked, partial (contains) match is done.  All matches are case insensitive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select filter list !</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::CertificateAcceptance</name>
    <message>
        <source>The mail server %1 showed a certificate that the system does not trust:
%2

Its SHA-256 fingerprint is
%3

Accept it only when it is the fingerprint your mail provider gives for this server. Trust this certificate for this account from now on?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The certificate of the mail server %1 changed since you accepted it:
%2

SHA-256 fingerprint accepted before:
%3

SHA-256 fingerprint shown now:
%4

A changed certificate can mean that someone else answers in the server&apos;s place. Trust the new certificate for this account from now on?</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::CheckCommands</name>
    <message>
        <source>You are not in the Yahoo classic inbox, not the Yahoo beta inbox !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You should add some spam titles before start process !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Chk</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::EditDialog</name>
    <message>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::HarvestPaneView</name>
    <message>
        <source>Senders - Double click or drag and drop to add to Friends section.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Contact list - Double click or drag and drop to add to Friends section.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Titles - Double click or drag and drop to add to Spam section.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 &lt;%2&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::IntervalDialog</name>
    <message>
        <source>Interval</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set the time beween checks and then click &quot;OK” to have the Quellix check your Inbox on this frequency and delete any spam that is found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minutes:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::ListsNotReadRefusal</name>
    <message>
        <source>No check was made, because the rule file &quot;%1&quot; could not be read at start: checking without that list could delete wanted mail. Make the file readable and start Quellix again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No check was made, because the rule file &quot;%1&quot; could not be read when it changed on disk: checking without that list could delete wanted mail. Make the file readable and start Quellix again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::MainWindow</name>
    <message>
        <source>Yahoo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go to Yahoo mail page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get emails info from inbox page or if you are in address list page this will get all your contact names.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unkn Only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show only  unknown senders and emails.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add a spam filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete spam from current web page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forward</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go forward.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh browser page.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start Chk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start anti-spam loop.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Chk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop anti-spam loop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Visit the Quellix web site to check for a newer version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start with windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sender name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Friends list  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Friend list  </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spam</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Spam</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yesterday: 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current day: 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open file &quot;%1&quot;. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list was not saved, because its file &quot;%1&quot; was not read at start and is left as it is</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Statistics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail accounts…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save page for testing…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Webmail address…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add the sender&apos;s address to Friends list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add the sender&apos;s address to Not Friend list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add the sender&apos;s domain to Friends list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add the sender&apos;s domain to Not Friend list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list was not saved, because its file &quot;%1&quot; changed on disk meanwhile. The list now shows what the file holds: make your change again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list was not saved, because its file &quot;%1&quot; could not be read when it changed on disk and is left as it is</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::PageInfoCommands</name>
    <message>
        <source>You need to be in ether the Yahoo classics inbox or the contacts page !</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You need to be in either the yahoo classic inbox or the contacts page !</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::PageSiteCommands</name>
    <message>
        <source>Save page for testing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This page: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This page: the classic inbox</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No layout recognises this page</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::ProgramDialog</name>
    <message>
        <source>Exact match if checked.  If unchecked, partial (contains) match is done.  All matches are case insensitive.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::RuleEditCommands</name>
    <message>
        <source>Add spam title.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add not spam title.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add friend name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add not friend name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1%2 already exist !</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::RuleFileWatch</name>
    <message>
        <source>Spam list reloaded: its file changed on disk.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Spam list reloaded: its file changed on disk.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Friends list reloaded: its file changed on disk.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Friend list reloaded: its file changed on disk.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The rule file &quot;%1&quot; changed on disk and cannot be read (%2). Until Quellix starts again, its list is not saved and no check is made.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::ShellCommands</name>
    <message>
        <source>There is no log yet: Quellix starts &quot;%1&quot; when a check first decides on a message.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::StatisticsWindow</name>
    <message>
        <source>Statistics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spam deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spam deleted per day, last 30 days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rules that decided most often</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decisions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>quellix::ui::WebmailAddressDialog</name>
    <message>
        <source>Webmail address</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The page the &quot;Yahoo&quot; button opens (empty: the default):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give an address that starts with http:// or https:// and names a host, or leave the field empty for the default.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
