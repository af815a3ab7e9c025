@echo off
echo Quillmere First Setup runs from %~dp0
pause
