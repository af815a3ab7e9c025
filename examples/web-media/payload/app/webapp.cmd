@echo off
echo Web Media Sample %*
