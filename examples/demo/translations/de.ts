<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
    <context>
        <name>main.lua</name>
        <message>
            <location filename="../root/usr/lib/lua/main.lua" line="10"/>
            <source>Vantrel Z7 demo, SDK %d.%d</source>
            <translation>Vantrel-Z7-Demo, SDK %d.%d</translation>
        </message>
        <message>
            <location filename="../root/usr/lib/lua/main.lua" line="19"/>
            <source>automatic</source>
            <translation>automatisch</translation>
        </message>
        <message>
            <location filename="../root/usr/lib/lua/main.lua" line="23"/>
            <source>too hot</source>
            <translation>zu heiß</translation>
        </message>
    </context>
    <context>
        <name>ui/menu.lua</name>
        <message>
            <location filename="../root/usr/lib/lua/ui/menu.lua" line="7"/>
            <source>State: </source>
            <translation>Zustand: </translation>
        </message>
        <message>
            <location filename="../root/usr/lib/lua/ui/menu.lua" line="9"/>
            <source>Waiting for the controller</source>
            <translation>Warte auf die Steuerung</translation>
        </message>
    </context>
</TS>
