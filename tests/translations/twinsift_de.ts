<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>twinsift::fileops::DeleteDialog</name>
    <message>
        <source>Delete Marked Files</source>
        <translation>Markierte Dateien löschen</translation>
    </message>
</context>
<context>
    <name>twinsift::gui_common::DialogButtonTexts</name>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
</context>
<context>
    <name>twinsift::shell::OptionsDialog</name>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
</context>
</TS>
