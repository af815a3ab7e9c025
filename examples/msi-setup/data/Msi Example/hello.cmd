@echo Hello from the Msi Example
