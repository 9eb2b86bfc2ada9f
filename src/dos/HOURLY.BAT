@ECHO OFF
REM HOURLY.BAT: runs ZENTOR.COM in the engine's directory about every ten
REM minutes until Ctrl-Break, so that each hour's limits are in place within
REM ten minutes of the hour. A batch file cannot wait for the hour: the wait is
REM six of CHOICE's longest, 99 seconds each (DOS 6 or later; on an older DOS
REM put a program that waits in its place). Each report of a failure goes to
REM the end of ZENTOR.LOG, since no one is there to press a key. Change the two
REM lines below to the engine's drive and directory; ZENTOR.COM is taken from
REM there or from the PATH.
C:
CD \HALYX
:AGAIN
ZENTOR.COM >> ZENTOR.LOG
IF ERRORLEVEL 255 ECHO ZENTOR failed: its report is at the end of ZENTOR.LOG
FOR %%W IN (1 2 3 4 5 6) DO CHOICE /C:X /N /T:X,99 > NUL
GOTO AGAIN
